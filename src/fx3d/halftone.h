// Halftone dot filter: redraws a 32-bit picture (0xAARRGGBB words) as round RGB565 dots on a
// staggered 9-pixel grid, each dot the average colour around its centre and sized by its
// brightness through a ramp the caller animates. No SDL here.
#pragma once

#include <array>
#include <cstdint>

#include "common/frame.h"

namespace fx3d {

inline constexpr int32_t DOT_BOX = 12;      // a dot reaches 6 pixels up/left, 5 down/right
inline constexpr int32_t DOT_REACH = 6;
inline constexpr int32_t DOT_PITCH = 9;     // between cell centres and between bands
inline constexpr int32_t DOT_NONE = -1;     // table entry outside the disc

// Row r, column s: offset (r - 6, s - 6) from a dot's centre. Entry: the distance scaled to
// the dot-size scale, trunc((d + 0.25) * 128 / 3), or DOT_NONE beyond a distance of 6.5.
using DotTable = std::array<std::array<int32_t, DOT_BOX>, DOT_BOX>;

// Brightness 0..255 to dot size, min(255, (k * gain) >> 8).
using DotRamp = std::array<uint8_t, 256>;

// The columns of one dot row painted at one threshold, s from `first` up to `end`. Entries
// grow with the distance from the centre, so the painted part of a row is one run: testing
// 144 entries per cell then comes down to 12 runs, the same pixels.
struct DotRun {
  int8_t first;
  int8_t end;
};

// What the filter reads: the image size (source and destination pitch), the dot table and
// the runs derived from it. A fresh value (size 0 x 0) draws nothing.
struct HalftoneTables {
  int32_t width = 0;
  int32_t height = 0;
  DotTable table{};
  // Per ramp value v (threshold v + 42), per table row: the run of entries below it.
  std::array<std::array<DotRun, DOT_BOX>, 256> runs{};
  // Per ramp value: the table rows whose run is not empty (first, end). Small dots have
  // only a few, and a dot of one pixel then costs one row, not twelve.
  std::array<DotRun, 256> rows{};
};

// Stores the image size in `tables` and fills its dot table and runs. Start-up fills the
// show's once with 320 and 240; sizes beyond that are clamped to the 320 x 240 buffers the
// filter is lent, negative ones to 0.
void halftone_init(HalftoneTables& tables, int32_t width, int32_t height);

// The ramp halftone_draw uses for `gain`: brightness k gives min(255, max(0, (k * gain) >> 8)).
DotRamp halftone_ramp(int32_t gain);

// Which pixels of the source a shape covers, kept for the rows the filter samples only: a
// cell's centre row and the row DOT_REACH above it, two in every DOT_PITCH. One bit a pixel.
inline constexpr int32_t COVER_ROWS = 2 * ((common::FRAME_HEIGHT + DOT_PITCH - 1) / DOT_PITCH);
inline constexpr int32_t COVER_WORDS = common::FRAME_WIDTH / 32;
struct HalftoneCover {
  std::array<std::array<uint32_t, COVER_WORDS>, COVER_ROWS> bits{};
};

// Marks pixels x_first..x_last of row y covered (0 <= x_first <= x_last < FRAME_WIDTH,
// 0 <= y < FRAME_HEIGHT); a row the filter never samples is let go.
void halftone_cover_span(HalftoneCover& cover, int32_t y, int32_t x_first, int32_t x_last);

// Where halftone_draw_cut puts a strip of rows together: small enough to stay in the data
// cache while the dots are drawn into it. Nothing carries over from one call to the next.
inline constexpr int32_t HALFTONE_STRIP_ROWS = DOT_PITCH;
struct HalftoneScratch {
  alignas(32) std::array<uint16_t, HALFTONE_STRIP_ROWS * common::FRAME_WIDTH> strip{};
};

// Draws one dot per cell of `source` (tables.width x tables.height words, pitch
// tables.width) into `destination` (same pitch); only dot pixels are written. gain is in
// 1/256 steps (256: ramp is the identity); the show passes 0..260, a negative gain gives
// the smallest dots. With fresh tables (before halftone_init) it draws nothing.
void halftone_draw(common::FrameBuffer destination, const uint32_t* source, int32_t gain,
                   const HalftoneTables& tables);

// As halftone_draw on a destination cleared to 0, of `picture` with the pixels `cover` marks
// taken as 0. On the handheld's core every destination pixel is written once, in strips of
// HALFTONE_STRIP_ROWS rows put together in `scratch`, so the dots' many small stores stay
// in the cache and the destination gets whole lines; elsewhere it clears and draws in place.
// With fresh tables it draws nothing.
void halftone_draw_cut(common::FrameBuffer destination, const uint32_t* picture, const HalftoneCover& cover,
                       int32_t gain, const HalftoneTables& tables, HalftoneScratch& scratch);

}  // namespace fx3d
