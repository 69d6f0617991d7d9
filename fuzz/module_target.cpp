// The module targets. No SDL here.
//   module:     the loader and the replayer's ticks on a driver that only checks what it is
//               sent (nothing is mixed), for 8 seconds of song.
//   module_mix: the loader, the replayer and the real mixer over a short stretch, read
//               through the music clock as the frame loop does.
#include "targets.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "common/rng.h"
#include "music/driver.h"
#include "music/music.h"

namespace fuzz {
namespace {

// Ticks: 8 seconds of song, a pattern at the default speed (64 rows) and more at a faster
// one; the fuzzer's breaks and jumps reach any order from there. Longer costs more than the
// loading and resetting around it.
inline constexpr int TICK_SECONDS = 8;
inline constexpr int TICK_STEP_FRAMES = music::MUSIC_RATE / 10;  // the clock read 10 times a second
// Mixing: half a second is enough to start notes and run the sample readers over their
// loops and ends, with the fast-forward step in the middle.
inline constexpr int MIX_BUFFERS = music::MUSIC_RATE / 2 / music::DEVICE_BUFFER_FRAMES;  // 86
// The frame loop's fast-forward step: a quarter of a second, mixed with no buffer.
inline constexpr int FAST_FORWARD_BYTES = music::MUSIC_RATE / 4 * music::MUSIC_FRAME_BYTES;

// A driver that mixes nothing but touches the first and last byte of every sample it is
// given, so a loader handing out a sample that runs past the image is caught here too.
volatile int8_t touched;

void check_sample(void*, int, const int8_t* data, int32_t length, int32_t loop_start, int32_t loop_end, int32_t looped) {
  if (data == nullptr || length <= 0) return;
  touched = data[0];
  touched = data[length - 1];
  if (looped != 0 && loop_start + 1 <= loop_end && loop_end <= length) touched = data[loop_end];
}

const music::PtDriver checking_driver = {
    [](void*, int) {}, check_sample,        [](void*, int) {},      [](void*, int) {}, [](void*, int) {},
    [](void*, int) {}, [](void*, int) {}, [](void*, int) {}, [](void*, uint32_t) {}, [](void*, int) {},
};

}  // namespace

void module_input(const uint8_t* data, std::size_t size) {
  // The replayer's random waveform draws from a generator of its own: the same input, the same run.
  auto song = std::make_unique<music::Music>();  // a fresh run for every input
  song->driver = music::PtDriverBinding{&checking_driver, nullptr};
  music::music_init_core(*song, music::MUSIC_RATE);
  if (music::music_load(*song, data, size) != 1) return;
  music::music_start_core(*song);
  common::VirtualClock clock;
  for (int64_t frames = 0; frames < int64_t(TICK_SECONDS) * music::MUSIC_RATE; frames += TICK_STEP_FRAMES) {
    clock.set(uint32_t(frames * 1000 / music::MUSIC_RATE));
    {
      common::AudioLock lock(clock);
      music::music_mix_at(*song, nullptr, TICK_STEP_FRAMES * music::MUSIC_FRAME_BYTES, int32_t(clock.ticks_ms()));
    }
    const int32_t position = music::music_frame_sync(*song, clock);
    music::row_start_time(*song, clock, position);
  }
}

void module_mix_input(const uint8_t* data, std::size_t size) {
  auto song = std::make_unique<music::Music>();
  if (music::music_start_alone(*song, music::MUSIC_RATE, data, size) != 1) return;

  common::VirtualClock clock;
  // Sized exactly, so a write past the buffer is caught.
  std::vector<uint8_t> stream(std::size_t(music::DEVICE_BUFFER_FRAMES) * music::MUSIC_FRAME_BYTES);
  int64_t frames = 0;
  for (int b = 0; b < MIX_BUFFERS; ++b) {
    clock.set(uint32_t(frames * 1000 / music::MUSIC_RATE));
    std::fill(stream.begin(), stream.end(), uint8_t{0});
    {
      common::AudioLock lock(clock);
      music::music_mix_at(*song, stream.data(), int(stream.size()), int32_t(clock.ticks_ms()));
      if (b == MIX_BUFFERS / 2) {
        music::music_mix_at(*song, nullptr, FAST_FORWARD_BYTES, int32_t(clock.ticks_ms()));
        frames += FAST_FORWARD_BYTES / music::MUSIC_FRAME_BYTES;
      }
    }
    frames += music::DEVICE_BUFFER_FRAMES;
    const int32_t position = music::music_frame_sync(*song, clock);
    music::row_start_time(*song, clock, position);
  }
}

}  // namespace fuzz
