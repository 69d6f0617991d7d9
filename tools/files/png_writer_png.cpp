// The libpng side of the PNG writer (see png_writer.h). Errors come back through libpng's
// jump buffer, so a failure never ends the program inside the library.
#include "files/png_writer.h"

#include <png.h>

#include <csetjmp>

#include "files/part_file.h"

namespace tools {
namespace {

void write_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

void keep_error_text(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

}  // namespace

std::vector<uint8_t> encode_png(std::span<const uint8_t> pixels, int width, int height, PngColour colour,
                                int compression_level, std::string& error) {
  std::vector<uint8_t> out;
  const std::size_t pixel_bytes = colour == PngColour::rgba ? 4 : 3;
  if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height) * pixel_bytes) {
    error = "image has no pixels or the wrong number of them";
    return out;
  }
  if (compression_level < 0 || compression_level > 9) {
    error = "compression level " + std::to_string(compression_level) + " is not 0 to 9";
    return out;
  }
  error.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, keep_error_text, ignore_warning);
  if (png == nullptr) {
    error = "libpng: no write struct";
    return out;
  }
  png_infop info = png_create_info_struct(png);
  // Made before the jump point: a libpng error returns past everything made after it.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (error.empty()) error = "libpng: no info struct";
    out.clear();
    return out;
  }
  png_set_write_fn(png, &out, write_to_vector, flush_nothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               colour == PngColour::rgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, compression_level);
  const std::size_t row_bytes = std::size_t(width) * pixel_bytes;
  for (int y = 0; y < height; ++y) {
    // libpng only reads the rows, but its row type is not const.
    rows[std::size_t(y)] = const_cast<png_bytep>(pixels.data() + std::size_t(y) * row_bytes);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool write_png_file(const std::string& path, std::span<const uint8_t> pixels, int width, int height, PngColour colour,
                    int compression_level, std::string& error, const OutputRules& rules) {
  const std::vector<uint8_t> bytes = encode_png(pixels, width, height, colour, compression_level, error);
  if (bytes.empty()) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return write_file_whole(path, bytes, error, rules);
}

}  // namespace tools
