// The tools' one PNG writer: 8-bit RGB or RGBA pixels to PNG bytes in memory, and the file
// step on top (through a PartFile, see part_file.h). Only png_writer_png.cpp includes <png.h>.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/output_target.h"

namespace tools {

enum class PngColour {
  rgb,   // 3 bytes a pixel: red, green, blue
  rgba,  // 4 bytes a pixel: red, green, blue, alpha
};

// zlib's levels as the tools use them.
inline constexpr int PNG_SMALLEST = 9;  // the data pictures and previews, written once
inline constexpr int PNG_FASTEST = 1;   // the capture's thousands of frames

// Encodes `width` x `height` pixels (rows packed, no padding) as a PNG of bit depth 8, not
// interlaced, with no time stamp or text chunk, so the same pixels always give the same
// bytes. `compression_level` is zlib's, 0 to 9. Returns an empty vector, with the reason in
// `error`, if the pixels do not fill the size given or libpng fails.
std::vector<uint8_t> encode_png(std::span<const uint8_t> pixels, int width, int height, PngColour colour,
                                int compression_level, std::string& error);

// encode_png, written as the whole of the file at `path` through a PartFile. An error names
// the file: "cannot write PATH: <reason>".
bool write_png_file(const std::string& path, std::span<const uint8_t> pixels, int width, int height, PngColour colour,
                    int compression_level, std::string& error, const OutputRules& rules = {});

}  // namespace tools
