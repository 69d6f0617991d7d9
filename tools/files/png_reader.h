// PNG in for the tools, on bytes in memory, through the show's picture decoder; their PNGs
// out go through the tools' one writer (files/png_writer.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // 4 bytes per pixel (red, green, blue, alpha), rows packed
};

// Decodes an 8-bit PNG (RGBA, RGB, grey or palette) into RGBA. Returns false with a short
// reason in `error` on failure.
bool png_decode_rgba(std::span<const uint8_t> file, RgbaImage& out, std::string& error);

}  // namespace tools
