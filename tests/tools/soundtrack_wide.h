// The soundtrack played by our own player (src/music) with the mixer's sums hook on: every
// output sum is also kept in 64 bits, so a sum that the 16-bit output would wrap is seen and
// counted instead of turning into a click. For checking the soundtrack's levels and timing.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace soundtrack_wide {

inline constexpr int32_t MIX_RATE = 44100;

struct RenderStats {
  int64_t peak = 0;            // largest |sum| over both output channels, before any wrap
  int64_t wrapped = 0;         // output samples whose sum leaves -32768..32767
  int64_t frames = 0;          // frames rendered
  std::vector<int32_t> positions;        // order*100+row in the order they were first heard
  std::vector<int64_t> position_frames;  // the frame at which each of them started
};

// Plays the module from its start until a row past `stop_after` (order*100+row) starts or
// `max_frames` are rendered. For every run of frames, `sink` (if set) receives the 16-bit
// output as the player wrote it and the wide sums of the same frames. Returns false if the
// player refuses the image.
using Sink = std::function<void(std::span<const int16_t> output, std::span<const int64_t> wide)>;
bool render(std::span<const uint8_t> image, int32_t stop_after, int64_t max_frames, RenderStats& stats,
            const Sink& sink = {});

}  // namespace soundtrack_wide
