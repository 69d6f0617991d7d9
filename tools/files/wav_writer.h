// The tools' one WAV writer: 16-bit stereo PCM, written as it comes through a PartFile (see
// part_file.h), its sizes filled in once the sound is complete (on an output that cannot seek,
// a pipe or a terminal, they stay at their largest). No libpng or SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "files/part_file.h"

namespace tools {

// The most frames a 16-bit stereo WAV file's 32-bit size fields can describe (6.7 hours at
// 44100 Hz).
inline constexpr int64_t WAV_MAX_FRAMES = (int64_t{0xFFFFFFFF} - 36) / 4;

// The 44-byte header of a 16-bit stereo PCM WAV file of `frames` frames (at most
// WAV_MAX_FRAMES) at `rate` frames a second.
std::array<uint8_t, 44> wav_header(uint32_t frames, int rate);

// Each failure leaves its reason in `error` (see PartFile) and removes the temporary: a WAV
// file appears under its name whole or not at all.
class WavWriter {
 public:
  // Starts the file with a header whose sizes finish() fills in.
  bool open(const std::string& path, int rate, std::string& error, const OutputRules& rules = {});
  // Appends `frames` stereo frames of interleaved samples, little-endian on any host.
  bool write(const int16_t* samples, int frames, std::string& error);
  // Fills in the sizes and puts the file in place. Refuses more than WAV_MAX_FRAMES frames.
  bool finish(std::string& error);
  // The same, but hands the complete file to `commit` to be put in place with the run's
  // other outputs.
  bool finish_into(Commit& commit, std::string& error);
  // Removes the temporary; PATH is not touched.
  void abandon() { file_.abandon(); }

  bool is_open() const { return file_.is_open(); }
  int64_t frames() const { return frames_; }

 private:
  // Fills in the sizes; false, the file abandoned, when they do not fit.
  bool complete(std::string& error);

  PartFile file_;
  std::string path_;
  int rate_ = 0;
  int64_t frames_ = 0;
};

}  // namespace tools
