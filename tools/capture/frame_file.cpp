// A frame to RGB, enlarged, and through the tools' PNG writer (see frame_file.h).
#include "frame_file.h"

#include <cstring>
#include <vector>

#include "files/png_writer.h"

namespace capture {

namespace {

// The frame's pixels as 8-bit RGB, each repeated `scale` times across and down.
std::vector<uint8_t> frame_rgb(common::ConstFrameBuffer frame, int scale) {
  const int width = common::FRAME_WIDTH * scale, height = common::FRAME_HEIGHT * scale;
  std::vector<uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < common::FRAME_HEIGHT; ++y) {
    const uint8_t* row = out;
    for (int x = 0; x < common::FRAME_WIDTH; ++x) {
      const Rgb8 c = rgb565_to_rgb8(frame[std::size_t(y * common::FRAME_WIDTH + x)]);
      for (int k = 0; k < scale; ++k) {
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
      }
    }
    const std::size_t row_bytes = std::size_t(out - row);
    for (int k = 1; k < scale; ++k, out += row_bytes) std::memcpy(out, row, row_bytes);
  }
  return rgb;
}

}  // namespace

std::vector<uint8_t> encode_frame_png(common::ConstFrameBuffer frame, int scale, std::string& error) {
  return tools::encode_png(frame_rgb(frame, scale), common::FRAME_WIDTH * scale, common::FRAME_HEIGHT * scale,
                           tools::PngColour::rgb, tools::PNG_FASTEST, error);
}

bool write_frame_png(const std::string& path, common::ConstFrameBuffer frame, int scale, std::string& error,
                     const tools::OutputRules& rules) {
  return tools::write_png_file(path, frame_rgb(frame, scale), common::FRAME_WIDTH * scale,
                               common::FRAME_HEIGHT * scale, tools::PngColour::rgb, tools::PNG_FASTEST, error, rules);
}

}  // namespace capture
