// The tools' PNG reader: the show's own picture decoder (fx2d/picture_png.h), with its pixels
// widened to RGBA, so that the tools read the very pixels the show draws.
#include "files/png_reader.h"

#include <utility>

#include "common/picture.h"
#include "fx2d/picture_png.h"

namespace tools {

bool png_decode_rgba(std::span<const uint8_t> file, RgbaImage& out, std::string& error) {
  common::Picture picture;
  if (const common::LoadOutcome loaded = fx2d::load_picture_from_memory(file.data(), file.size(), picture); !loaded) {
    error = loaded.why();
    return false;
  }
  if (picture.bit_depth != 8) {
    error = "a " + std::to_string(picture.bit_depth) + "-bit PNG; the tools read 8-bit ones";
    return false;
  }
  const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
  std::vector<uint8_t> rgba(count * 4);
  const uint8_t* p = picture.pixels;
  uint8_t* q = rgba.data();
  switch (picture.format) {
    case common::FORMAT_RGBA:
      std::copy(p, p + count * 4, q);
      break;
    case common::FORMAT_RGB:
      for (std::size_t i = 0; i < count; ++i, q += 4) q[0] = p[3 * i], q[1] = p[3 * i + 1], q[2] = p[3 * i + 2], q[3] = 255;
      break;
    case common::FORMAT_GREY:
      for (std::size_t i = 0; i < count; ++i, q += 4) q[0] = q[1] = q[2] = p[i], q[3] = 255;
      break;
    case common::FORMAT_PALETTE:
      for (std::size_t i = 0; i < count; ++i, q += 4) {
        const auto& c = picture.palette[p[i]];
        q[0] = c[0], q[1] = c[1], q[2] = c[2], q[3] = 255;
      }
      break;
    default: error = "a PNG kind the tools do not read (grey with alpha)"; return false;
  }
  out.width = picture.width;
  out.height = picture.height;
  out.pixels = std::move(rgba);
  return true;
}

}  // namespace tools
