// The module target: loader, replayer, mixer and music clock on one input. No SDL here.
#include "targets.h"

#include <algorithm>
#include <vector>

#include "common/clock.h"
#include "common/rng.h"
#include "music/music.h"

namespace fuzz {
namespace {

inline constexpr int TICKS_PER_SECOND = 50;
inline constexpr int BUFFER_FRAMES = 256;  // the show's device buffer
inline constexpr int BYTES_PER_FRAME = 4;
inline constexpr int MIX_SECONDS = 3;
inline constexpr int BUFFERS = MIX_SECONDS * music::MUSIC_RATE / BUFFER_FRAMES;  // 516
// The frame loop's fast-forward step: a quarter of a second, mixed with no buffer.
inline constexpr int FAST_FORWARD_BYTES = music::MUSIC_RATE / 4 * BYTES_PER_FRAME;

}  // namespace

void module_input(const uint8_t* data, std::size_t size) {
  // The replayer's random waveform draws from the generator: the same input, the same run.
  common::rng_seed(1);
  music::music_reset_state();
  music::music_open_virtual(music::MUSIC_RATE);
  // The loader rewrites the image in place and the player keeps pointers into it.
  std::vector<uint8_t> image(data, data + size);
  if (music::music_load(image.data(), image.size()) != 1) return;
  music::music_start_core(TICKS_PER_SECOND);

  common::VirtualClock clock;
  // Sized exactly, so a write past the buffer is caught.
  std::vector<uint8_t> stream(std::size_t(BUFFER_FRAMES) * BYTES_PER_FRAME);
  int64_t frames = 0;
  for (int b = 0; b < BUFFERS; ++b) {
    clock.set(uint32_t(frames * 1000 / music::MUSIC_RATE));
    std::fill(stream.begin(), stream.end(), uint8_t{0});
    {
      common::AudioLock lock(clock);
      music::music_mix_at(stream.data(), int(stream.size()), int32_t(clock.ticks_ms()));
      if (b == BUFFERS / 2) {
        music::music_mix_at(nullptr, FAST_FORWARD_BYTES, int32_t(clock.ticks_ms()));
        frames += FAST_FORWARD_BYTES / BYTES_PER_FRAME;
      }
    }
    frames += BUFFER_FRAMES;
    const int32_t position = music::music_frame_sync(clock);
    music::row_start_time(clock, position);
  }
}

}  // namespace fuzz
