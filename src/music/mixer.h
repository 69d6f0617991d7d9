// The mixer: up to 32 voices of signed 8-bit sample data, resampled by nearest position from a
// tracker period and added into interleaved 16-bit stereo. The loader and the replayer reach
// it only through pt_mixer_driver (bound into pt_driver); the clock calls pt_mix. No SDL here.
#pragma once

#include <array>
#include <cstdint>

#include "music/driver.h"

namespace music {

inline constexpr int PT_MAX_VOICES = 32;
inline constexpr int PT_MAX_SAMPLES = 32;  // sample numbers 1..31; 0 is "no sample"
// The tracker's clock constant: a period p plays 3546836 / p sample positions per second.
inline constexpr int32_t PT_CLOCK = 3546836;

struct PtSampleDef {
  const int8_t* data;
  int32_t length;
  int32_t loop_start;
  int32_t loop_end;  // loop start + loop length
  int32_t looped;
};

struct PtVoice {
  const int8_t* data;
  int32_t sample;
  int32_t volume;     // 0..64, up to 255 from a set-volume command
  uint32_t frac;      // fraction of pos, 2^32 = one position
  uint32_t pos;       // index into data
  uint32_t step_frac;
  int32_t step;
  int32_t loop_start;
  int32_t loop_end;
  int32_t looped;     // cleared by set_position past the loop end
  int32_t length;     // 0 = no sample attached
  int32_t pan;        // 255 = all to the first sample of a frame, 0 = all to the second
  int32_t step_changed;
  int32_t pos_changed;
};

inline constexpr int32_t PT_START_VOICE_COUNT = 4;
inline constexpr int32_t PT_START_MASTER_VOLUME = 63;

// The mixer's state: what the driver operations set and what pt_mix runs.
struct PtMixer {
  std::array<PtSampleDef, PT_MAX_SAMPLES> sample_defs{};
  std::array<PtVoice, PT_MAX_VOICES> voices{};      // written by the driver operations
  std::array<PtVoice, PT_MAX_VOICES> mix_voices{};  // owned by pt_mix
  int32_t current_voice = 0;
  int32_t voice_count = PT_START_VOICE_COUNT;
  int32_t master_volume = PT_START_MASTER_VOLUME;
  int32_t mix_rate = 0;
  // The sums hook, for tests that must see what a 16-bit output wraps: while set, pt_mix also
  // adds every voice's products, unwrapped, into the frames here (2 a frame) and moves it on.
  int64_t* wide_sums = nullptr;
};

// The mixer's implementation of every pt_driver operation; the context is a PtMixer.
extern const PtDriver pt_mixer_driver;

// The mixer's table bound to one mixer.
inline PtDriverBinding pt_mixer_binding(PtMixer& mixer) { return {&pt_mixer_driver, &mixer}; }

// Mixes `frames` frames of every voice into out (interleaved first/second samples, added with
// 16-bit wrap-around, so out must hold silence or earlier voices). A null out advances every
// voice exactly as mixing would, writing nothing (fast-forward). Merges the control voices
// into the mixing voices first.
void pt_mix(PtMixer& mixer, int16_t* out, int frames);

// Merges one control voice into its mixing voice: position and step only when flagged.
void pt_voice_sync(PtVoice& mix, PtVoice& control);

// Moves a voice on by one output frame.
void pt_voice_advance(PtVoice& voice);

// Mixes one voice with the given gains (first and second sample of each frame); null out
// advances it only. A one-shot voice that runs off its end is stopped in this copy.
void pt_mix_voice(PtVoice& voice, int16_t* out, int frames, uint32_t gain1, uint32_t gain2);

}  // namespace music
