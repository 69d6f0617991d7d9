// Builds the rectangle-flight tables. Every float/double step below is deliberate: the
// spiral and the wave are truncated to integers, so changing a precision moves values by one.
#include "fx3d/flight_tables.h"

#include <algorithm>
#include <cmath>

namespace fx3d {
namespace {

void fill_spiral_and_scale(FlightTables& tables) {
  for (std::size_t j = 0; j < FLIGHT_STEPS; ++j) {
    // The angle is formed in double and rounded to float; the rest stays in single precision.
    const float theta = float(double(j) * 0.02);
    const float jf = float(j);
    const float rx = std::cos(theta) * jf;
    const float ry = std::sin(theta) * jf;
    const float kx = jf * 0.0005f;
    const float ky = jf * 0.00033333333f;  // the float nearest 1/3000
    tables.spiral_x[j] = int32_t(rx * kx);  // conversion truncates toward zero
    tables.spiral_y[j] = int32_t(ry * ky);

    const int32_t step = int32_t(j);
    // 65536 * 512 / (512 - j), written so the numerator fits in 32 bits.
    tables.depth_scale[j] = step < FLIGHT_VISIBLE_STEPS ? 134217728 / (2048 - 4 * step) : DEPTH_SCALE_UNUSED;
  }
}

void fill_ramps(FlightTables& tables) {
  for (std::size_t k = 0; k < PALETTE_COUNT; ++k) {
    const uint32_t red_add = uint32_t(2 * k);
    const uint32_t grey_add = uint32_t(k / 4);
    for (std::size_t i = 0; i < PALETTE_SIZE; ++i) {
      const uint32_t red5 = std::min<uint32_t>(uint32_t(i) + red_add, 255) >> 3;
      const uint32_t grey5 = std::min<uint32_t>(uint32_t(i) + grey_add, 255) >> 3;
      // Green is 2 * grey5 in its six bits, so its lowest bit stays 0 and it matches blue.
      tables.palette_ramps[k][i] = (red5 << 11) | (grey5 << 6) | grey5;
    }
  }
}

void fill_wave(FlightTables& tables) {
  constexpr int32_t first = 240;  // rows before this phase keep palette 0
  constexpr int32_t end = 600;
  for (std::size_t m = 0; m < PALETTE_WAVE_SIZE; ++m) {
    const int32_t n = int32_t(m) - first;
    uint8_t entry = 0;
    if (n >= 0 && int32_t(m) < end) {
      const float x = float(n) * (1.0f / 110.0f);
      const double wide = double(n) * ((std::cos(double(x)) + 0.5) * 0.003125);
      const float v = float(wide);
      // v turns negative once cos x < -0.5; past pi the sine would too, so both keep palette 0.
      if (v >= 0.0f && double(v) < 3.14159) {
        const float height = std::sin(v) * 128.0f;
        entry = uint8_t(int32_t(height));  // truncated, low 8 bits kept
      }
    }
    tables.palette_wave[m] = entry;
  }
}

}  // namespace

void flight_tables_init(FlightTables& tables) {
  fill_spiral_and_scale(tables);
  fill_ramps(tables);
  fill_wave(tables);
}

}  // namespace fx3d
