// The mixer: up to 32 voices of signed 8-bit sample data, resampled by nearest position from a
// tracker period and added into interleaved 16-bit stereo. The loader and the replayer reach
// it only through pt_mixer_driver (bound into pt_driver); the clock calls pt_mix. No SDL here.
#pragma once

#include <cstdint>
#include <span>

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

// The mixer's implementation of every pt_driver operation.
extern const PtDriver pt_mixer_driver;

// Mixes `frames` frames of every voice into out (interleaved first/second samples, added with
// 16-bit wrap-around, so out must hold silence or earlier voices). A null out advances every
// voice exactly as mixing would, writing nothing (fast-forward). Merges the control voices
// into the mixing voices first.
void pt_mix(int16_t* out, int frames);

// Merges one control voice into its mixing voice: position and step only when flagged.
void pt_voice_sync(PtVoice& mix, PtVoice& control);

// Moves a voice on by one output frame.
void pt_voice_advance(PtVoice& voice);

// Mixes one voice with the given gains (first and second sample of each frame); null out
// advances it only. A one-shot voice that runs off its end is stopped in this copy.
void pt_mix_voice(PtVoice& voice, int16_t* out, int frames, uint32_t gain1, uint32_t gain2);

// Read-only views for tests and tools.
std::span<const PtVoice, PT_MAX_VOICES> pt_voices();
std::span<const PtVoice, PT_MAX_VOICES> pt_mix_voices();
std::span<const PtSampleDef, PT_MAX_SAMPLES> pt_sample_defs();
int32_t pt_voice_count();
int32_t pt_master_volume();
int32_t pt_mix_rate();

// Back to program-start values: voices and samples cleared, 4 voices, master volume 63.
void pt_mixer_reset();

}  // namespace music
