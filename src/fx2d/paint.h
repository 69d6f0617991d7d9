// The rectangle painting: grey rectangles fly in along the spiral, land on an 8-bit canvas
// and stay there; the canvas is shown through a palette chosen per screen row. Reads the
// flight tables it is given (built by fx3d::flight_tables_init). No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/frame.h"
#include "fx2d/paint_table.h"
#include "fx3d/flight_tables.h"

namespace fx2d {

// How far the painting has come: records 0 .. landed - 1 are burnt into the canvas. Records
// land in table order, so this count is all a run needs to remember of them; a fresh value
// starts a painting afresh (with a fresh canvas).
struct PaintProgress {
  int64_t landed = 0;
};

// A rectangle in flight as a frame shows it: clipped to the frame, not empty.
struct PaintProjected {
  int16_t left, right;
  uint8_t top, bottom, grey;
};

// Cores without a vector unit paint the frame in bands of rows (see paint_rects).
inline constexpr int32_t PAINT_BAND_ROWS = 24;
static_assert(common::FRAME_HEIGHT % PAINT_BAND_ROWS == 0 && common::FRAME_HEIGHT <= 256);
inline constexpr int32_t PAINT_WORK_ALIGN = 4;  // the canvas and the work are blended a word at a time

// Where paint_rects draws a frame before the palettes turn it into colour. Rebuilt at every
// call, so it carries nothing from one frame to the next; whoever paints owns one (a run
// keeps it with the painting scene), so two runs never paint over each other's.
struct PaintScratch {
#if defined(__SSE2__) || defined(__ARM_NEON)
  // The canvas plus this frame's flying rectangles.
  alignas(PAINT_WORK_ALIGN) std::array<uint8_t, common::FRAME_PIXELS> work;
#else
  // One band of the canvas plus the flying rectangles, and this frame's rectangles in sight
  // (at most two records a depth step).
  alignas(PAINT_WORK_ALIGN) std::array<uint8_t, PAINT_BAND_ROWS * common::FRAME_WIDTH> band;
  std::array<PaintProjected, 2 * fx3d::FLIGHT_VISIBLE_STEPS> in_sight;
#endif
};

// One frame of the painting. canvas is 320 x 240 grey bytes that persist across frames, at
// a 4-byte aligned address (it is blended a word at a time);
// elapsed is the milliseconds since the scene's first frame (>= 0), phase the tint phase
// (>= 0). Record i flies at depth step i / 2 - elapsed / 8 + 400 and lands once the step
// reaches 0: it is blended into the canvas once and counted in progress.landed. Records at
// steps 1..511 not landed yet are drawn over a copy of the canvas; the result, through the
// palettes, fills destination. Records whose x is NO_RECT paint nothing. scratch is where
// the frame is put together.
void paint_rects(common::FrameBuffer destination, uint8_t* canvas, int32_t elapsed, int32_t phase,
                 std::span<const PaintRect> rects, PaintProgress& progress, const fx3d::FlightTables& tables,
                 PaintScratch& scratch);

// destination = source (320 x 240 grey bytes) through palette palette_wave[(phase + row) % 2048]
// on each row. Phase 0 shows plain grey on every row.
void palette_map_frame(common::FrameBuffer destination, const uint8_t* source, int32_t phase,
                       const fx3d::FlightTables& tables);

// Moves every canvas byte (4-byte aligned canvas) of the inclusive rectangle (x0, y0)-(x1, y1), clipped to the frame,
// a quarter of the way toward grey: v = (grey >> 2) + ((3 * v) >> 2). Empty after clipping
// (x1 < x0 or y1 < y0) changes nothing.
void blend_rect(uint8_t* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t grey);

// Column v seen at depth step s: scaled about column 160 by depth_scale[s], the product
// formed exactly and shifted (rounding toward minus infinity). NO_RECT when s is outside 0..511.
int32_t project_x(int32_t v, int32_t s, const fx3d::FlightTables& tables);
// The same for row v, about row 120.
int32_t project_y(int32_t v, int32_t s, const fx3d::FlightTables& tables);

}  // namespace fx2d
