// The loaded picture record shared by the picture loader, the effects and the timeline.
// No libpng here: see fx2d/picture_png.cpp for the reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace common {

// Colour-type codes kept in Picture::format (informative only after loading).
inline constexpr int32_t FORMAT_OTHER = 0;
inline constexpr int32_t FORMAT_PALETTE = 1;
inline constexpr int32_t FORMAT_GREY = 2;
inline constexpr int32_t FORMAT_RGB = 3;
inline constexpr int32_t FORMAT_RGBA = 4;

// Bit 5 (the lowest green bit) of a converted pixel: set where the source was opaque.
inline constexpr uint16_t PIXEL_OPAQUE = 0x0020;

struct Picture {
  int32_t format = FORMAT_OTHER;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bit_depth = 0;          // bits per channel, as stored in the file
  uint8_t* pixels = nullptr;     // width * height * bytes-per-pixel bytes, rows packed
  std::size_t pixel_bytes = 0;   // size of the buffer behind `pixels`, for bounds checks
  std::array<std::array<uint8_t, 3>, 256> palette{};
  std::unique_ptr<uint8_t[]> storage;  // owns `pixels`; pictures live for the whole run

  // Views of a converted picture. The buffer comes from new[] and is aligned for both.
  const uint16_t* rgb565() const { return reinterpret_cast<const uint16_t*>(pixels); }
  const uint32_t* argb32() const { return reinterpret_cast<const uint32_t*>(pixels); }
};

}  // namespace common
