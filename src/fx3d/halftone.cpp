// Halftone dot filter. The square roots are paid once in halftone_init; a frame is integer
// only: 972 cells of at most four source reads and 144 table tests each.
#include "fx3d/halftone.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace fx3d {

namespace {

// A threshold always exceeds this: the smallest dot is the centre pixel alone.
inline constexpr int32_t THRESHOLD_BASE = 42;
// 128 / 3 as the double nearest to it; the entries' truncation depends on the exact value.
inline constexpr double DOT_SCALE = 42.666666666666664;
inline constexpr double DOT_RADIUS = 6.5;

struct HalftoneState {
  int32_t width = 0;
  int32_t height = 0;
  DotTable table{};
  DotRamp ramp{};
};

HalftoneState state;

void build_ramp(int32_t gain) {
  for (int32_t k = 0; k < int32_t(std::size(state.ramp)); ++k) {
    // 64 bits and a floor of 0 only matter for gains the show never passes.
    const int64_t v = (int64_t{k} * gain) >> 8;
    state.ramp[k] = uint8_t(std::clamp<int64_t>(v, 0, 255));
  }
}

struct CellColour {
  uint16_t rgb565;
  int32_t threshold;
};

// Averages the samples (cx - 6, cy - 6), (cx, cy - 6), (cx - 6, cy), (cx, cy) that lie in the
// image, rows first; alpha counts as a fourth channel of the brightness.
CellColour sample_cell(const uint32_t* source, int32_t cx, int32_t cy) {
  const int32_t w = state.width;
  uint32_t sum_b = 0, sum_g = 0, sum_r = 0, sum_a = 0, n = 0;
  for (const int32_t y : {cy - DOT_REACH, cy}) {
    if (y < 0) continue;
    if (y >= state.height) break;
    for (const int32_t x : {cx - DOT_REACH, cx}) {
      if (x < 0) continue;
      if (x >= w) break;
      const uint32_t p = source[y * w + x];
      sum_b += p & 0xFF;
      sum_g += (p >> 8) & 0xFF;
      sum_r += (p >> 16) & 0xFF;
      sum_a += p >> 24;
      ++n;
    }
  }
  // (cx, cy) itself always lies inside: cx < W and cy <= H - 1.
  assert(n > 0);
  const uint32_t b = sum_b / n, g = sum_g / n, r = sum_r / n, a = sum_a / n;
  const uint16_t colour = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  const uint32_t brightness = (b + g + r + a) >> 2;
  return {colour, state.ramp[brightness] + THRESHOLD_BASE};
}

void draw_dot(common::FrameBuffer destination, int32_t cx, int32_t cy, CellColour cell) {
  const int32_t w = state.width;
  // The dot box cut to the image, so the inner loop needs no edge tests.
  const int32_t r_first = std::max(0, DOT_REACH - cy);
  const int32_t r_end = std::min(DOT_BOX, state.height - cy + DOT_REACH);
  const int32_t s_first = std::max(0, DOT_REACH - cx);
  const int32_t s_end = std::min(DOT_BOX, w - cx + DOT_REACH);
  for (int32_t r = r_first; r < r_end; ++r) {
    const auto& table_row = state.table[r];
    // Index of the box's column 0 on this row; it may lie left of the row, but s starts
    // at s_first, so every written index is inside the image.
    const int32_t row_base = (cy - DOT_REACH + r) * w + (cx - DOT_REACH);
    for (int32_t s = s_first; s < s_end; ++s) {
      // DOT_NONE is -1, below every threshold: the test must see it first.
      const int32_t d = table_row[s];
      if (d != DOT_NONE && d < cell.threshold) destination[row_base + s] = cell.rgb565;
    }
  }
}

}  // namespace

void halftone_init(int32_t width, int32_t height) {
  // The source and destination are the show's 320 x 240 buffers; a larger size would make
  // the filter run past them.
  state.width = std::clamp(width, 0, common::FRAME_WIDTH);
  state.height = std::clamp(height, 0, common::FRAME_HEIGHT);
  for (int32_t r = 0; r < DOT_BOX; ++r) {
    for (int32_t s = 0; s < DOT_BOX; ++s) {
      const int32_t i = r - DOT_REACH;
      const int32_t j = s - DOT_REACH;
      const double d = std::sqrt(double(i * i + j * j));
      state.table[r][s] = d > DOT_RADIUS ? DOT_NONE : int32_t((d + 0.25) * DOT_SCALE);
    }
  }
}

void halftone_reset() { state = HalftoneState{}; }

void halftone_draw(common::FrameBuffer destination, const uint32_t* source, int32_t gain) {
  build_ramp(gain);
  const int32_t w = state.width;
  const int32_t h = state.height;
  if (h <= 0 || w <= 0) return;
  assert(source != nullptr);
  for (int32_t band = 0, cy = 0; cy <= h - 1; ++band, cy += DOT_PITCH) {
    // Odd bands are shifted by half a pitch (4 pixels) for the hexagonal pattern.
    for (int32_t cx = (band & 1) * DOT_PITCH / 2; cx < w; cx += DOT_PITCH) {
      draw_dot(destination, cx, cy, sample_cell(source, cx, cy));
    }
  }
}

const DotTable& dot_table() { return state.table; }

const DotRamp& dot_ramp() { return state.ramp; }

}  // namespace fx3d
