// The WAV writer (see wav_writer.h): the header in memory, the samples through a PartFile.
#include "files/wav_writer.h"

#include <algorithm>
#include <cstring>

namespace tools {
namespace {

void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_u16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

constexpr int CHANNELS = 2;
constexpr int FRAME_BYTES = CHANNELS * 2;

}  // namespace

std::array<uint8_t, 44> wav_header(uint32_t frames, int rate) {
  std::array<uint8_t, 44> h{};
  const uint32_t data_bytes = frames * FRAME_BYTES;
  std::memcpy(&h[0], "RIFF", 4);
  put_u32(&h[4], 36 + data_bytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put_u32(&h[16], 16);  // format chunk size
  put_u16(&h[20], 1);   // PCM
  put_u16(&h[22], CHANNELS);
  put_u32(&h[24], uint32_t(rate));
  put_u32(&h[28], uint32_t(rate) * FRAME_BYTES);  // bytes per second
  put_u16(&h[32], FRAME_BYTES);
  put_u16(&h[34], 16);  // bits per sample
  std::memcpy(&h[36], "data", 4);
  put_u32(&h[40], data_bytes);
  return h;
}

bool WavWriter::open(const std::string& path, int rate, std::string& error, const OutputRules& rules) {
  path_ = path;
  rate_ = rate;
  frames_ = 0;
  if (!file_.open(path, error, rules)) return false;
  auto header = wav_header(0, rate);
  // A pipe or terminal cannot take the sizes afterwards: it gets the largest, which
  // readers of streamed WAV take as "until the data ends".
  if (!file_.seekable()) {
    put_u32(&header[4], 0xFFFFFFFF);
    put_u32(&header[40], 0xFFFFFFFF);
  }
  return file_.write(header.data(), header.size(), error);
}

bool WavWriter::write(const int16_t* samples, int frames, std::string& error) {
  uint8_t buffer[4096];
  constexpr int per_buffer = int(sizeof buffer) / FRAME_BYTES;
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, per_buffer);
    for (int i = 0; i < n * CHANNELS; ++i) put_u16(buffer + 2 * i, uint16_t(samples[CHANNELS * done + i]));
    if (!file_.write(buffer, std::size_t(n) * FRAME_BYTES, error)) return false;
    done += n;
  }
  frames_ += frames;
  return true;
}

bool WavWriter::complete(std::string& error) {
  if (frames_ > WAV_MAX_FRAMES) {
    file_.abandon();
    error = path_ + ": more sound than a WAV file can hold";
    return false;
  }
  if (!file_.seekable()) return true;
  const auto header = wav_header(uint32_t(frames_), rate_);
  return file_.write_at(0, header.data(), header.size(), error);
}

bool WavWriter::finish(std::string& error) { return complete(error) && file_.finish(error); }

bool WavWriter::finish_into(Commit& commit, std::string& error) {
  return complete(error) && file_.finish_into(commit, error);
}

}  // namespace tools
