// A captured frame as a PNG file, through the tools' PNG writer (files/png_writer.h). The
// capture tool's; its core (capture.cpp) knows none of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/frame.h"
#include "files/output_target.h"

namespace capture {

// Writes a frame as an 8-bit RGB PNG, each pixel repeated `scale` times across and down,
// through the tools' PNG writer: under the name PATH.part renamed to PATH once complete.
// Fast compression: the capture writes thousands of these. An error names the file and
// gives the system's reason.
bool write_frame_png(const std::string& path, common::ConstFrameBuffer frame, int scale, std::string& error,
                     const tools::OutputRules& rules);

// The same PNG as bytes in memory (empty, with the reason in `error`, on failure).
std::vector<uint8_t> encode_frame_png(common::ConstFrameBuffer frame, int scale, std::string& error);

// RGB565 to 8-bit channels the way a display widens them (top bits repeated below).
struct Rgb8 {
  uint8_t r, g, b;
};
constexpr Rgb8 rgb565_to_rgb8(uint16_t p) {
  const uint8_t r5 = uint8_t(p >> 11), g6 = uint8_t((p >> 5) & 63), b5 = uint8_t(p & 31);
  return {uint8_t((r5 << 3) | (r5 >> 2)), uint8_t((g6 << 2) | (g6 >> 4)), uint8_t((b5 << 3) | (b5 >> 2))};
}
static_assert(rgb565_to_rgb8(0xFFFF).r == 255 && rgb565_to_rgb8(0xFFFF).g == 255 && rgb565_to_rgb8(0).b == 0);

}  // namespace capture
