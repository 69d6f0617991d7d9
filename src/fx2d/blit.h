// Masked copy of a rectangle of a full-frame picture onto the frame at the same place.
// Core code: no SDL here.
#pragma once

#include <cstdint>

#include "common/frame.h"

namespace fx2d {

// Copies the pixels of rectangle (x, y, w, h) of `source`, a converted 320 x 240 RGB565
// picture (pitch 320), whose PIXEL_OPAQUE bit is set, to the same rectangle of
// `destination`; other pixels stay. The copied value keeps its flag bit. The rectangle is
// clipped to columns 0..319 and rows 0..239 first, so a sprite reaching past the frame edge
// neither writes outside the frame nor reads outside the picture. w <= 0 or h <= 0: nothing.
void blit_masked(common::FrameBuffer destination, const uint16_t* source, int32_t x, int32_t y, int32_t w,
                 int32_t h);

}  // namespace fx2d
