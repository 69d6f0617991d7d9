// The replayer: ticks, rows and orders of the loaded module, and every effect command, sent to
// the voices through pt_driver (voice number = channel number). No SDL here.
#pragma once

#include <array>
#include <cstdint>

#include "common/rng.h"
#include "music/driver.h"
#include "music/loader.h"

namespace music {

inline constexpr int PT_WAVE_LENGTH = 64;
inline constexpr int PT_WAVE_COUNT = 4;  // sine, ramp down, square, random

struct PtChannel {
  int32_t sample;         // last sample number given (0 = none yet)
  int32_t pan;            // 0..255, last derived for the channel
  int32_t finetune;       // period table row for the channel's notes
  int32_t note;           // note index of the last triggered note
  int32_t period;         // without vibrato or arpeggio
  int32_t target_period;  // tone-portamento target
  int32_t porta_speed;
  int32_t volume;         // normally 0..64; a set-volume command may give up to 255
  int32_t vib_pos, vib_depth, vib_speed;
  int32_t trem_pos, trem_depth, trem_speed;  // depth stored doubled
  int32_t loop_row, loop_count;
  int32_t delay;          // pattern-delay rows still to hold
  int32_t glissando;      // 0 = off; kept across loads
};

struct PtPlayer {
  PtPlayer();  // default pans and the fixed waveforms in place; everything else zero

  int32_t speed = 0;              // ticks per row; 0 stops the tick counter
  int32_t tempo = 0;              // 0 until a module is reset
  int32_t samples_per_tick = 0;   // output frames per tick
  int32_t tick_count = 0;
  int32_t row = 0;
  int32_t order = 0;
  int32_t break_row = 0;
  const uint8_t* row_cells = nullptr;
  int32_t vibrato_wave = 0;       // index into waveforms
  int32_t tremolo_wave = 0;
  std::array<PtChannel, PT_MAX_CHANNELS> chan{};
  std::array<uint8_t, PT_MAX_CHANNELS> default_pan{};  // x 16 = panning on a sample trigger
  std::array<std::array<int16_t, PT_WAVE_LENGTH>, PT_WAVE_COUNT> waveforms{};
  bool row_started = false;       // the last pt_tick began a row
  // The row being played: where the last row start put the position, before that row's
  // jump, break or loop commands moved order and row on for the next one.
  int32_t started_order = 0;
  int32_t started_row = 0;
  bool order_advanced = false;    // ... and did so by leaving the previous pattern
};

// Puts the playback state to the start of the song: the next pt_tick begins row 0 of order 0.
// Refills the ramp and random waveforms (the random one from 64 draws of rng).
void pt_reset(PtPlayer& player, common::Rng& rng);

// One tick of `module`: counts it, starts a new row when the row's ticks are done, and applies
// each channel's cell (tick 0: sample, note and one-shot effects; later ticks: continuous
// effects), sending the voices' changes through `driver`.
void pt_tick(PtPlayer& player, const PtModule& module, const PtDriverBinding& driver);

// samples_per_tick := 5512500 / (tempo * 50) frames at 44100 Hz; nothing while tempo is 0.
void pt_compute_tick_length(PtPlayer& player);

// Sets the song position (music_load puts it to order 0, row 0 before loading).
void pt_set_song_position(PtPlayer& player, int32_t order, int32_t row);

}  // namespace music
