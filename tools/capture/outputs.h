// Where captured frames go: PNG files or an encoder process (the sound goes through the
// tools' WAV writer, files/wav_writer.h).
// The file and process work of the capture tool; its core (capture.cpp) knows none of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/frame.h"

namespace capture {

// Writes a frame as an 8-bit RGB PNG, each pixel repeated `scale` times across and down,
// through the tools' PNG writer: under the name PATH.part renamed to PATH once complete.
// Fast compression: the capture writes thousands of these. An error names the file and
// gives the system's reason.
bool write_frame_png(const std::string& path, common::ConstFrameBuffer frame, int scale, std::string& error);

// RGB565 to 8-bit channels the way a display widens them (top bits repeated below).
struct Rgb8 {
  uint8_t r, g, b;
};
constexpr Rgb8 rgb565_to_rgb8(uint16_t p) {
  const uint8_t r5 = uint8_t(p >> 11), g6 = uint8_t((p >> 5) & 63), b5 = uint8_t(p & 31);
  return {uint8_t((r5 << 3) | (r5 >> 2)), uint8_t((g6 << 2) | (g6 >> 4)), uint8_t((b5 << 3) | (b5 >> 2))};
}
static_assert(rgb565_to_rgb8(0xFFFF).r == 255 && rgb565_to_rgb8(0xFFFF).g == 255 && rgb565_to_rgb8(0).b == 0);

// An encoder started with an argument vector (no shell), fed through its standard input.
class EncoderProcess {
 public:
  ~EncoderProcess();
  bool start(const std::vector<std::string>& argv, std::string& error);
  bool write(const void* bytes, std::size_t size);
  // Closes its input and waits; true if it exited with status 0.
  bool finish();

 private:
  int pid_ = -1;
  int fd_ = -1;
};

// Runs a program to its end with the argument vector (no shell); true on exit status 0.
bool run_program(const std::vector<std::string>& argv);

// Whether a program of that name is on PATH.
bool program_on_path(const std::string& name);

}  // namespace capture
