// show-digest: the capture's render-only pass, reduced to digests of what it would write:
// one line per ten seconds of frames (frame range, song positions, digest of the frames,
// digest of their sound) and a line for the whole show. The same program built natively
// and for the browser (run under node) must print the same lines.
//   show-digest [--data DIR] [--fps N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture.h"

namespace {

// FNV-1a, 64-bit, over 16-bit values (pixels, samples) taken as two bytes, low first.
struct Digest {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(uint16_t v) {
    h = (h ^ (v & 0xFFu)) * 0x100000001b3ull;
    h = (h ^ (v >> 8)) * 0x100000001b3ull;
  }
};

class DigestSink final : public capture::Sink {
 public:
  explicit DigestSink(int fps) : span_frames_(int64_t(fps) * 10) {}

  bool frame(common::ConstFrameBuffer frame, int32_t position, int64_t index) override {
    if (index < 0) return true;
    if (span_count_ == 0) {
      span_first_ = index;
      span_first_position_ = position;
    }
    for (const uint16_t p : frame) {
      span_video_.add(p);
      whole_video_.add(p);
    }
    span_last_position_ = position;
    if (++span_count_ == span_frames_) flush();
    return true;
  }

  bool audio(const int16_t* samples, int count) override {
    for (int i = 0; i < count * 2; ++i) {
      span_audio_.add(uint16_t(samples[i]));
      whole_audio_.add(uint16_t(samples[i]));
    }
    return true;
  }

  void flush() {
    if (span_count_ == 0) return;
    std::printf("frames %6lld-%6lld positions %4d-%4d video %016llx audio %016llx\n", (long long)span_first_,
                (long long)(span_first_ + span_count_ - 1), span_first_position_, span_last_position_,
                (unsigned long long)span_video_.h, (unsigned long long)span_audio_.h);
    span_count_ = 0;
    span_video_ = {};
    span_audio_ = {};
  }

  uint64_t whole_video() const { return whole_video_.h; }
  uint64_t whole_audio() const { return whole_audio_.h; }

 private:
  int64_t span_frames_;
  int64_t span_first_ = 0;
  int64_t span_count_ = 0;
  int32_t span_first_position_ = 0;
  int32_t span_last_position_ = 0;
  Digest span_video_, span_audio_, whole_video_, whole_audio_;
};

}  // namespace

int main(int argc, char** argv) {
  capture::Options options;
  options.format = "null";
  options.progress = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      options.data_dir = argv[++i];
    } else if (arg == "--fps" && i + 1 < argc) {
      options.fps = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: show-digest [--data DIR] [--fps N]\n");
      return 2;
    }
  }
  DigestSink sink(options.fps);
  const capture::Result result = capture::run_capture(options, sink);
  if (!result.ok) {
    std::fprintf(stderr, "show-digest: %s\n", result.error.c_str());
    return 1;
  }
  sink.flush();
  std::printf("whole show: %lld frames, %lld audio frames, video %016llx audio %016llx\n",
              (long long)result.frames_written, (long long)result.audio_frames_written,
              (unsigned long long)sink.whole_video(), (unsigned long long)sink.whole_audio());
  return 0;
}
