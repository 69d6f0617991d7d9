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

// Stores the image size (source and destination pitch) and fills the dot table. Start-up
// calls it once with 320 and 240; sizes beyond that are clamped to the 320 x 240 buffers the
// filter is lent, negative ones to 0.
void halftone_init(int32_t width, int32_t height);

// Back to the program-start state (size 0 x 0, empty table), for tests.
void halftone_reset();

// Draws one dot per cell of `source` (halftone_width x halftone_height words, pitch
// halftone_width) into `destination` (same pitch); only dot pixels are written. gain is in
// 1/256 steps (256: ramp is the identity); the show passes 0..260, a negative gain gives
// the smallest dots. Before halftone_init it draws nothing.
void halftone_draw(common::FrameBuffer destination, const uint32_t* source, int32_t gain);

const DotTable& dot_table();
// The ramp built by the last halftone_draw.
const DotRamp& dot_ramp();

}  // namespace fx3d
