// The lookup tables of the rectangle flight: the spiral path, the perspective scale per
// depth step, the colour ramps and the per-row palette wave. Built once at start-up so the
// painter's frames are table look-ups and integer arithmetic only. No SDL here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fx3d {

inline constexpr std::size_t FLIGHT_STEPS = 2048;        // depth steps of the spiral
inline constexpr int32_t FLIGHT_VISIBLE_STEPS = 512;     // steps 512 and up are off-screen
inline constexpr std::size_t PALETTE_COUNT = 128;
inline constexpr std::size_t PALETTE_SIZE = 256;         // one entry per canvas grey
inline constexpr std::size_t PALETTE_WAVE_SIZE = 2048;   // row phases, used modulo this size
inline constexpr int32_t DEPTH_SCALE_UNUSED = -655360000;  // -10000.0 in 16.16

struct FlightTables {
  // Path offset in pixels at depth step j: an elliptic spiral, 0 for the first 58 steps.
  std::array<int32_t, FLIGHT_STEPS> spiral_x;
  std::array<int32_t, FLIGHT_STEPS> spiral_y;
  // 16.16 scale about the screen centre at step j, 65536 * 512 / (512 - j); only j < 512
  // is meaningful, the rest hold DEPTH_SCALE_UNUSED.
  std::array<int32_t, FLIGHT_STEPS> depth_scale;
  // [palette k][grey i]: RGB565 in the low 16 bits. Palette 0 is plain grey; higher
  // palettes add red faster than green and blue.
  std::array<std::array<uint32_t, PALETTE_SIZE>, PALETTE_COUNT> palette_ramps;
  // Palette number for a row phase: 0 outside phases 242..469, at most 45 inside.
  std::array<uint8_t, PALETTE_WAVE_SIZE> palette_wave;
};

// Fills every table. Start-up fills the show's once; calling again rebuilds the same values.
void flight_tables_init(FlightTables& tables);

}  // namespace fx3d
