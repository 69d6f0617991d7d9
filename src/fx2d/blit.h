// Masked copy of a rectangle of a full-frame picture onto the frame at the same place.
// Core code: no SDL here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/frame.h"
#include "common/picture.h"

namespace fx2d {

// Writes each of the `count` pixels of `source` whose PIXEL_OPAQUE bit is set over the
// pixel of `destination` at the same index. Without a branch per pixel: the opaque pixels
// of a picture come in no order a predictor could learn, and the select form vectorises.
inline void masked_copy(uint16_t* destination, const uint16_t* source, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint16_t s = source[i];
    const auto keep_source = uint16_t(0 - ((s >> 5) & 1));  // 0xFFFF where the flag (bit 5) is set
    destination[i] = uint16_t((s & keep_source) | (destination[i] & ~keep_source));
  }
}
static_assert(common::PIXEL_OPAQUE == 1 << 5);

// Copies the pixels of rectangle (x, y, w, h) of `source`, a converted 320 x 240 RGB565
// picture (pitch 320), whose PIXEL_OPAQUE bit is set, to the same rectangle of
// `destination`; other pixels stay. The copied value keeps its flag bit. The rectangle is
// clipped to columns 0..319 and rows 0..239 first, so a sprite reaching past the frame edge
// neither writes outside the frame nor reads outside the picture. w <= 0 or h <= 0: nothing.
void blit_masked(common::FrameBuffer destination, const uint16_t* source, int32_t x, int32_t y, int32_t w,
                 int32_t h);

}  // namespace fx2d
