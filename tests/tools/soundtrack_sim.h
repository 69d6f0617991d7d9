// A wide-accumulator model of our module player (loader, replayer, mixer) for checking the
// soundtrack's levels and timing: it keeps every output sum in 64 bits, so a sum that our
// 16-bit mixer would wrap is seen and counted instead of turning into a click.
// Test support only; the show plays the module with src/music, and a test checks that both give
// the same 16-bit output sample for sample.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace soundtrack_sim {

inline constexpr int32_t MIX_RATE = 44100;

struct RenderStats {
  int64_t peak = 0;            // largest |sum| over both output channels, before any wrap
  int64_t wrapped = 0;         // output samples whose sum leaves -32768..32767
  int64_t frames = 0;          // frames rendered
  std::vector<int32_t> positions;        // order*100+row in the order they were first heard
  std::vector<int64_t> position_frames;  // the frame at which each of them started
};

// Plays the module from its start until the song position passes `stop_after` (order*100+row)
// or `max_frames` are rendered. For every tick, `sink` (if set) receives the 16-bit output the
// way our mixer writes it (wrapped modulo 2^16) and the wide sums. Returns false if the image
// is not a 4-channel module this model understands.
using Sink = std::function<void(std::span<const int16_t> wrapped, std::span<const int64_t> wide)>;
bool render(std::span<const uint8_t> image, int32_t stop_after, int64_t max_frames, RenderStats& stats,
            const Sink& sink = {});

}  // namespace soundtrack_sim
