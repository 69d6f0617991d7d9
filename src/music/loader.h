// The module loader: reads a 31-sample tracker module with a four-character channel tag,
// unpacks its patterns in place for the replayer and registers its samples with the mixer
// through pt_driver. Nothing is copied; the player keeps pointers into the image. No SDL here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "music/driver.h"

namespace music {

inline constexpr int PT_SAMPLES = 32;       // sample numbers 1..31; entry 0 stays 0
inline constexpr int PT_ORDERS = 128;       // order table entries and pattern pointers
inline constexpr int PT_ROWS = 64;          // rows per pattern
inline constexpr int PT_CELL_BYTES = 4;
inline constexpr int PT_MAX_CHANNELS = 32;
inline constexpr std::size_t PT_HEADER_BYTES = 1084;  // title, 31 sample headers, orders, tag

struct PtModuleTag {
  char tag[5];
  int32_t channels;
};

// Accepted tags in search order; "STOP" closes the table and is never matched.
inline constexpr std::array<PtModuleTag, 22> pt_module_tags = {{
    {"2CHN", 2},  {"4CHN", 4},  {"M.K.", 4},  {"M!K!", 4},  {"FLT4", 4},  {"FLT8", 8},
    {"OCTA", 8},  {"6CHN", 6},  {"8CHN", 8},  {"10CH", 10}, {"12CH", 12}, {"14CH", 14},
    {"16CH", 16}, {"18CH", 18}, {"20CH", 20}, {"22CH", 22}, {"24CH", 24}, {"26CH", 26},
    {"28CH", 28}, {"30CH", 30}, {"32CH", 32}, {"STOP", 0},
}};
static_assert(pt_module_tags.back().channels == 0 && pt_module_tags[2].channels == 4);

// Everything the loader read. The replayer indexes the tables directly; every value in them is
// kept inside the bounds the replayer relies on (see pt_takemod).
struct PtModule {
  uint8_t* image = nullptr;
  std::size_t size = 0;
  std::size_t read_pos = 0;
  std::array<int32_t, PT_SAMPLES> sample_length{};       // bytes, as the header says
  std::array<uint8_t, PT_SAMPLES> sample_finetune{};     // 0..15, a period table row
  std::array<int32_t, PT_SAMPLES> sample_volume{};       // 0..64
  std::array<int32_t, PT_SAMPLES> sample_loop_start{};   // bytes
  std::array<int32_t, PT_SAMPLES> sample_loop_length{};  // bytes
  uint8_t song_length = 0;                               // orders played, 1..128 once loaded
  int32_t restart = 0;                                   // 0..126
  std::array<uint8_t, PT_ORDERS> order_table{};          // pattern numbers, each 0..127
  std::array<char, 5> tag{};
  int32_t channels = 0;                                  // 0 = no module
  std::array<uint8_t*, PT_ORDERS> patterns{};            // set for 0..highest order byte
  const char* error = "";
};

// Parses `size` bytes at image into `module`, unpacks the patterns in place and registers the
// samples through `driver` (when one is bound). Returns 1 when loaded, 0 when rejected with
// module.error set. Nothing outside the image, the tables or the 128 pattern pointers is ever read or
// written, whatever the file says:
// - shorter than the 1084-byte header: rejected, nothing changes but the error;
// - an unknown tag: rejected after the header values were taken, as trackers do;
// - an order byte of 128 or more (in any of the 128 entries): rejected;
// - patterns running past the end of the image: rejected before any is unpacked;
// - a song length above 128: played as 128;
// - a cell naming a sample above 31: unpacked as naming no sample;
// - sample data cut short by the end of the image: the sample is shortened to what is there;
// - a loop ending past the sample: the loop ends at the sample's end;
// - a loop whose byte at loop_end (the last position of the mixer's cycle) lies past the image:
//   the loop is registered one byte earlier, so its length and pitch stay the same.
// The image must stay valid and otherwise unchanged while the music plays.
int pt_takemod(PtModule& module, const PtDriverBinding& driver, uint8_t* image, std::size_t size);

// The reader over the image being loaded: big-endian, and 0 for anything past its end.
int pt_read_byte(PtModule& module);
int pt_read_word(PtModule& module);
void pt_skip(PtModule& module, int n);

// Unpacks 4-byte cells in place: file form (sample high nibble | period bits 11..8, period
// bits 7..0, sample low nibble | command, parameter) becomes (sample number, note index or
// PT_NO_NOTE, command, parameter). A sample number above 31 becomes 0.
void pt_unpack_pattern(std::span<uint8_t> cells);

// The note index of a period: the first index of finetune row 0 whose period is at or below it
// (so a period between two notes gives the higher one), or PT_NO_NOTE.
uint8_t pt_note_index(uint32_t period);

}  // namespace music
