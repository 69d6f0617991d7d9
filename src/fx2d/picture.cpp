// In-place conversion of loaded pictures and the start-up check of their shape.
// No libpng here.
#include "fx2d/picture.h"

#include <cstring>

#include "common/rng.h"

namespace fx2d {
namespace {

using common::PIXEL_OPAQUE;

inline constexpr uint16_t RGB565_RED = 0xF800;
inline constexpr uint16_t RGB565_GREEN_TOP5 = 0x07C0;  // green without its lowest bit (the flag)
inline constexpr uint16_t RGB565_BLUE = 0x001F;
inline constexpr uint16_t RGB565_STEP_ALL = 0x0841;    // one step of red, of green's top 5 bits, of blue

// Above this word the pixel counts as opaque: alpha 249..255, or alpha 248 with any colour.
inline constexpr uint32_t OPAQUE_WORD_ABOVE = 0xF8000000u;

// Pixels in the picture when its buffer really holds them as 8-bit RGBA, else 0.
std::size_t rgba_pixel_count(const common::Picture& picture) {
  if (picture.format != common::FORMAT_RGBA || picture.bit_depth != 8) return 0;
  if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) return 0;
  const std::size_t n = std::size_t(picture.width) * std::size_t(picture.height);
  if (picture.pixel_bytes / 4 < n) return 0;
  return n;
}

uint16_t rgb565_of_word(uint32_t w) {
  uint16_t p = uint16_t(((w >> 8) & RGB565_RED) + ((w >> 5) & RGB565_GREEN_TOP5) + ((w & 0xFF) >> 3));
  if (w > OPAQUE_WORD_ABOVE) p |= PIXEL_OPAQUE;
  return p;
}

}  // namespace

void convert_picture(common::Picture& picture, uint8_t mode, common::Rng& rng) {
  const std::size_t n = rgba_pixel_count(picture);
  uint8_t* bytes = picture.pixels;

  // Pass 1 over the whole buffer, so its back half holds 32-bit words after pass 2 too:
  // start-up copies all of "whitenoise.png"'s buffer into the work frames.
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t* px = bytes + 4 * i;
    const uint32_t w = uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    std::memcpy(px, &w, sizeof w);
  }
  if (mode == PICTURE_KEEP_ARGB32) return;

  // Pass 2 writes pixel i at byte 2i after reading it at byte 4i: the write never reaches a
  // word not yet read, so one buffer suffices. memcpy keeps the aliasing well defined.
  const bool noise = mode != PICTURE_RGB565;
  for (std::size_t i = 0; i < n; ++i) {
    uint32_t w;
    std::memcpy(&w, bytes + 4 * i, sizeof w);
    uint16_t p = rgb565_of_word(w);
    if (noise) {
      const int32_t r = common::rng_next(rng);  // drawn for every pixel, whatever its value
      if ((r & 3) == 0 && (p & RGB565_RED) != RGB565_RED && (p & RGB565_GREEN_TOP5) != RGB565_GREEN_TOP5 &&
          (p & RGB565_BLUE) != RGB565_BLUE) {
        p = uint16_t(p + RGB565_STEP_ALL);
      }
    }
    std::memcpy(bytes + 2 * i, &p, sizeof p);
  }
}

const char* picture_shape_error(int index, const common::Picture& picture) {
  if (index < 0 || std::size_t(index) >= picture_files.size()) return "no such picture";
  if (picture.format != common::FORMAT_RGBA) return "not RGBA";
  if (picture.bit_depth != 8) return "not 8 bits per channel";
  if (rgba_pixel_count(picture) == 0) return "pixel buffer too small";
  if (index == 0) {
    if (picture.width < CIRCLE32_MIN_WIDTH || picture.height < CIRCLE32_MIN_HEIGHT) {
      return "tile smaller than 351 x 271";
    }
  } else if (index == 1) {
    if (picture.width < CIRCLE34_MIN_WIDTH || picture.height < CIRCLE34_MIN_HEIGHT) {
      return "tile smaller than 353 x 273";
    }
  } else if (picture.width != PICTURE_WIDTH || picture.height != PICTURE_HEIGHT) {
    return "not 320 x 240";
  }
  return nullptr;
}

}  // namespace fx2d
