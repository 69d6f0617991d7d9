// The generators' PNG codec (see png_codec.h) over the project's own: the encoder is the tools'
// one PNG writer (files/png_writer.h), the decoder their one reader (files/png_reader.h, the
// show's picture decoder with its pixels widened to RGBA).
#include "assets/png_codec.h"

#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "files/png_reader.h"
#include "files/png_writer.h"

namespace assets {

std::vector<uint8_t> encode_png(const Image& image, std::string& error) {
  static_assert(sizeof(Rgba8) == 4, "an Image's pixels are packed RGBA bytes");
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.pixels.size() * 4);
  return tools::encode_png(bytes, image.width, image.height, tools::PngColour::rgba, tools::PNG_SMALLEST, error);
}

bool decode_png(const std::vector<uint8_t>& bytes, Image& out, std::string& error) {
  tools::RgbaImage rgba;
  if (!tools::png_decode_rgba(bytes, rgba, error)) return false;
  Image image(rgba.width, rgba.height);
  std::memcpy(image.pixels.data(), rgba.pixels.data(), rgba.pixels.size());
  out = std::move(image);
  return true;
}

}  // namespace assets
