// libpng side of the generators (see png_codec.h): the decoder; the encoder is the tools' one
// PNG writer (files/png_writer.h). Errors come back through libpng's jump buffer, so a broken
// input never ends the program inside the library.
#include "assets/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <span>

#include "files/png_writer.h"

namespace assets {

namespace {

struct ReadCursor {
  const std::vector<uint8_t>* bytes;
  std::size_t offset;
};

void read_from_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (cursor->offset + length > cursor->bytes->size()) png_error(png, "file ends early");
  std::memcpy(data, cursor->bytes->data() + cursor->offset, length);
  cursor->offset += length;
}

void keep_error_text(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

}  // namespace

std::vector<uint8_t> encode_png(const Image& image, std::string& error) {
  static_assert(sizeof(Rgba8) == 4, "an Image's pixels are packed RGBA bytes");
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.pixels.size() * 4);
  return tools::encode_png(bytes, image.width, image.height, tools::PngColour::rgba, tools::PNG_SMALLEST, error);
}

bool decode_png(const std::vector<uint8_t>& bytes, Image& out, std::string& error) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    error = "not a PNG";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, keep_error_text, ignore_warning);
  if (png == nullptr) {
    error = "libpng: no read struct";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  ReadCursor cursor{&bytes, 0};
  // Declared before the jump point: a libpng error returns past everything made after it.
  Image image;
  std::vector<png_bytep> rows;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (error.empty()) error = "libpng: no info struct";
    return false;
  }
  png_set_read_fn(png, &cursor, read_from_vector);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int width = int(png_get_image_width(png, info));
  const int height = int(png_get_image_height(png, info));
  if (png_get_rowbytes(png, info) != std::size_t(width) * 4u) png_error(png, "unexpected row size");
  image = Image(width, height);
  rows.resize(std::size_t(height));
  for (int y = 0; y < height; ++y) {
    rows[std::size_t(y)] = reinterpret_cast<png_bytep>(&image.pixels[std::size_t(y) * std::size_t(width)]);
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out = std::move(image);
  return true;
}

}  // namespace assets
