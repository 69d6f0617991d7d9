// The generators' PNG codec (see png_codec.h) over the project's own: the encoder is the tools'
// one PNG writer (files/png_writer.h), the decoder the show's picture reader
// (fx2d/picture_png.h), with its pixels widened to RGBA.
#include "assets/png_codec.h"

#include <span>
#include <string>
#include <utility>

#include "common/picture.h"
#include "files/png_writer.h"
#include "fx2d/picture_png.h"

namespace assets {

std::vector<uint8_t> encode_png(const Image& image, std::string& error) {
  static_assert(sizeof(Rgba8) == 4, "an Image's pixels are packed RGBA bytes");
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.pixels.size() * 4);
  return tools::encode_png(bytes, image.width, image.height, tools::PngColour::rgba, tools::PNG_SMALLEST, error);
}

bool decode_png(const std::vector<uint8_t>& bytes, Image& out, std::string& error) {
  common::Picture picture;
  if (!fx2d::load_picture_from_memory(bytes.data(), bytes.size(), picture)) {
    error = fx2d::picture_error();
    return false;
  }
  if (picture.bit_depth != 8) {
    error = "a " + std::to_string(picture.bit_depth) + "-bit PNG; the tools read 8-bit ones";
    return false;
  }
  Image image(picture.width, picture.height);
  const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
  const uint8_t* p = picture.pixels;
  for (std::size_t i = 0; i < count; ++i) {
    Rgba8& q = image.pixels[i];
    switch (picture.format) {
      case common::FORMAT_RGBA: q = Rgba8{p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3]}; break;
      case common::FORMAT_RGB: q = Rgba8{p[3 * i], p[3 * i + 1], p[3 * i + 2], 255}; break;
      case common::FORMAT_GREY: q = Rgba8{p[i], p[i], p[i], 255}; break;
      case common::FORMAT_PALETTE: {
        const auto& c = picture.palette[p[i]];
        q = Rgba8{c[0], c[1], c[2], 255};
        break;
      }
      default: error = "a PNG kind the tools do not read (grey with alpha)"; return false;
    }
  }
  out = std::move(image);
  return true;
}

}  // namespace assets
