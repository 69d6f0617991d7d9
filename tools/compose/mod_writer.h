// In-memory model of a 4-channel 31-sample "M.K." module and its serialisation to bytes.
// Pure code: no file access here; the compose tool's main writes the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace compose {

inline constexpr int MOD_CHANNELS = 4;
inline constexpr int MOD_ROWS = 64;
inline constexpr int MOD_SAMPLES = 31;

// Periods of the classic three octaves, C-1 (856) to B-3 (113), finetune 0. Index 0 is C-1;
// every player of the format knows these notes, which is why the song stays inside them.
inline constexpr std::array<uint16_t, 36> classic_periods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
static_assert(classic_periods[0] == 856 && classic_periods[12] == 428 && classic_periods[35] == 113);

// A note of the classic range: semitones above C-1 (0..35).
struct Note {
  int index = 0;
  constexpr uint16_t period() const { return classic_periods[static_cast<size_t>(index)]; }
  constexpr Note operator+(int semitones) const { return Note{index + semitones}; }
  constexpr Note operator-(int semitones) const { return Note{index - semitones}; }
};

// "C-1".."B-3", sharps as "C#2". Throws std::invalid_argument on anything else: the song is
// fixed text, so a typo must stop the generator, not produce a wrong note.
Note note(std::string_view name);

struct Effect {
  uint8_t command = 0;
  uint8_t param = 0;
};

struct Cell {
  uint8_t sample = 0;   // 0 = none
  uint16_t period = 0;  // 0 = no note
  Effect effect;
};

using Pattern = std::array<std::array<Cell, MOD_CHANNELS>, MOD_ROWS>;

struct Sample {
  std::string name;            // up to 22 characters
  std::vector<int8_t> data;    // even length, every byte within -127..127
  int8_t finetune = 0;         // -8..7
  uint8_t volume = 64;         // 0..64
  uint32_t loop_start = 0;     // bytes, even
  uint32_t loop_length = 0;    // bytes, even; 0 = one-shot
};

struct Module {
  std::string title;                      // up to 20 characters
  std::array<Sample, MOD_SAMPLES> samples;  // sample number n is samples[n - 1]
  std::vector<Pattern> patterns;
  std::vector<uint8_t> orders;            // pattern number per order entry, 1..128 entries
};

// The file image: title, 31 sample headers, song length, restart 0, 128 order bytes, "M.K.",
// the patterns 0..highest used, then the sample data. Throws std::invalid_argument when a value
// does not fit the format (odd sample length, loop past the end, volume above 64, byte -128).
std::vector<uint8_t> module_bytes(const Module& module);

}  // namespace compose
