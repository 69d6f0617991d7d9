// The 320 x 240 RGB565 frame every scene and effect draws into, and the colour arithmetic
// shared across the show. Header only; no SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace common {

inline constexpr int FRAME_WIDTH = 320;
inline constexpr int FRAME_HEIGHT = 240;
inline constexpr int FRAME_PIXELS = FRAME_WIDTH * FRAME_HEIGHT;          // 76,800
inline constexpr std::size_t FRAME_BYTES = FRAME_PIXELS * sizeof(uint16_t);  // 153,600

// A whole frame, row pitch 320 pixels. A view: the caller owns the pixels (a locked
// surface, a work buffer, a picture) and lends them for one call.
using FrameBuffer = std::span<uint16_t, FRAME_PIXELS>;
using ConstFrameBuffer = std::span<const uint16_t, FRAME_PIXELS>;

// The three 307,200-byte work buffers are used as 16-bit frames in their first half or as
// 320 x 240 pixels of 32 bits; they are declared as 32-bit words so both views are aligned.
inline constexpr std::size_t WORK_BUFFER_WORDS = FRAME_PIXELS;  // 307,200 bytes
using WorkBuffer = uint32_t[WORK_BUFFER_WORDS];

inline FrameBuffer as_frame(uint32_t* work) { return FrameBuffer(reinterpret_cast<uint16_t*>(work), FRAME_PIXELS); }
inline FrameBuffer as_frame(uint16_t* pixels) { return FrameBuffer(pixels, FRAME_PIXELS); }
inline ConstFrameBuffer as_const_frame(const uint16_t* pixels) { return ConstFrameBuffer(pixels, FRAME_PIXELS); }

// RGB565: red bits 15-11, green 10-5, blue 4-0.
inline constexpr uint16_t RGB565_HALF_MASK = 0x7BEF;

// Halves red, green and blue separately: the bit that would cross into the next field is cleared.
constexpr uint16_t rgb565_halve(uint16_t v) { return uint16_t((v >> 1) & RGB565_HALF_MASK); }

// 50 % mix of two colours, each halved first so no field carries into the next.
constexpr uint16_t rgb565_mix50(uint16_t a, uint16_t b) { return uint16_t(rgb565_halve(a) + rgb565_halve(b)); }

static_assert(rgb565_halve(0xFFFF) == 0x7BEF);
static_assert(rgb565_mix50(0xFFFF, 0x0000) == 0x7BEF);

}  // namespace common
