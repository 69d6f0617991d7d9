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
inline void masked_copy_pixels(uint16_t* destination, const uint16_t* source, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint16_t s = source[i];
    const auto keep_source = uint16_t(0 - ((s >> 5) & 1));  // 0xFFFF where the flag (bit 5) is set
    destination[i] = uint16_t((s & keep_source) | (destination[i] & ~keep_source));
  }
}

#if defined(__SSE2__) || defined(__ARM_NEON)
inline void masked_copy(uint16_t* destination, const uint16_t* source, std::size_t count) {
  masked_copy_pixels(destination, source, count);
}
#else
// Without a vector unit, two pixels at a time in 32-bit words where both sides are aligned
// alike (the frame and the pictures always are): the two flags, moved to bits 0 and 16, become
// the two 16-bit lane masks in one reverse subtract, (flags << 16) - flags. About 2.7
// instructions a pixel on the handheld's core instead of 5.5.
inline void masked_copy(uint16_t* destination, const uint16_t* source, std::size_t count) {
  using PixelPair [[gnu::may_alias]] = uint32_t;
  const auto d_address = reinterpret_cast<uintptr_t>(destination);
  if (((d_address ^ reinterpret_cast<uintptr_t>(source)) & 2) != 0) {
    masked_copy_pixels(destination, source, count);
    return;
  }
  if ((d_address & 2) != 0 && count > 0) {
    masked_copy_pixels(destination++, source++, 1);
    --count;
  }
  auto* d = reinterpret_cast<PixelPair*>(destination);
  const auto* s = reinterpret_cast<const PixelPair*>(source);
  for (std::size_t pairs = count / 2; pairs > 0; --pairs, ++d, ++s) {
    const uint32_t flags = (*s >> 5) & 0x00010001u;
    const uint32_t keep_source = (flags << 16) - flags;
    *d ^= (*s ^ *d) & keep_source;
  }
  if ((count & 1) != 0) masked_copy_pixels(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), 1);
}
#endif  // vector hosts
static_assert(common::PIXEL_OPAQUE == 1 << 5);

// Copies the pixels of rectangle (x, y, w, h) of `source`, a converted 320 x 240 RGB565
// picture (pitch 320), whose PIXEL_OPAQUE bit is set, to the same rectangle of
// `destination`; other pixels stay. The copied value keeps its flag bit. The rectangle is
// clipped to columns 0..319 and rows 0..239 first, so a sprite reaching past the frame edge
// neither writes outside the frame nor reads outside the picture. w <= 0 or h <= 0: nothing.
void blit_masked(common::FrameBuffer destination, const uint16_t* source, int32_t x, int32_t y, int32_t w,
                 int32_t h);

}  // namespace fx2d
