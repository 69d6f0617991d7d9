// The module loader: header, tag, in-place pattern unpacking and sample registration, every
// read checked against the image size. No SDL here.
#include "music/loader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "music/driver.h"
#include "music/period_table.h"

namespace music {
namespace {

inline constexpr int TITLE_BYTES = 20;
inline constexpr int SAMPLE_NAME_BYTES = 22;
inline constexpr int PATTERN_CELLS_PER_CHANNEL = PT_ROWS;
inline constexpr int HIGHEST_SAMPLE = PT_SAMPLES - 1;
inline constexpr int32_t MAX_SAMPLE_VOLUME = 64;
inline constexpr int32_t LAST_RESTART = 126;  // restart bytes above this read as 0
// A loop of one word (2 bytes) or less is the file's way of saying "no loop".
inline constexpr int32_t NO_LOOP_LENGTH = 2;

inline constexpr const char* ERROR_UNKNOWN_TYPE = "pt_takemod error: unknown module type!";
inline constexpr const char* ERROR_TOO_SHORT = "pt_takemod error: file too short!";
inline constexpr const char* ERROR_BAD_ORDER = "pt_takemod error: pattern number above 127!";
inline constexpr const char* ERROR_PATTERNS_CUT = "pt_takemod error: patterns cut short!";

int32_t channels_for_tag(const std::array<char, 5>& tag) {
  for (const PtModuleTag& entry : pt_module_tags) {
    if (std::strcmp(entry.tag, "STOP") == 0) return entry.channels;
    if (std::strncmp(entry.tag, tag.data(), 4) == 0) return entry.channels;
  }
  return 0;
}

int reject(PtModule& loader, const char* why) {
  loader.error = why;
  loader.channels = 0;
  loader.patterns.fill(nullptr);
  return 0;
}

void register_samples(PtModule& loader, const PtDriverBinding& driver) {
  for (int s = 1; s <= HIGHEST_SAMPLE; ++s) {
    const std::size_t at = loader.read_pos;
    const std::size_t left = loader.size - at;
    // A file cut inside its sample data keeps what is there.
    const int32_t length =
        int32_t(std::min<std::size_t>(std::size_t(loader.sample_length[std::size_t(s)]), left));
    if (length <= 0) continue;
    int32_t loop_start = loader.sample_loop_start[std::size_t(s)];
    int32_t loop_end = loop_start + loader.sample_loop_length[std::size_t(s)];
    int32_t looped = loader.sample_loop_length[std::size_t(s)] > NO_LOOP_LENGTH ? 1 : 0;
    if (looped != 0) {
      loop_end = std::min(loop_end, length);
      if (loop_end - loop_start <= NO_LOOP_LENGTH) looped = 0;
    }
    // The mixer's cycle ends on the byte at loop_end. When that byte would lie past the image
    // (the last sample of a file, looping to its end), shift the loop down by one byte: the
    // same length, so the same pitch, and every byte read is the sample's own.
    if (looped != 0 && at + std::size_t(loop_end) >= loader.size) {
      --loop_start;
      --loop_end;
    }
    if (driver) {
      driver.define_sample(s, reinterpret_cast<const int8_t*>(loader.image + at), length,
                            loop_start, loop_end, looped);
    }
    loader.read_pos += std::size_t(length);
  }
}

// The note index of every period a cell can hold, worked out at compile time: every cell of
// every pattern is looked up on load, most of them empty (period 0, below every note), and
// row 0 falls strictly (the table checks it), so each period's note is where the last one's
// search stopped.
constexpr uint32_t CELL_PERIODS = 4096;
constexpr std::array<uint8_t, CELL_PERIODS> note_of_period = [] {
  std::array<uint8_t, CELL_PERIODS> notes{};
  std::size_t note = PT_NO_NOTE;
  for (uint32_t period = 0; period < CELL_PERIODS; ++period) {
    while (note > 0 && pt_period_table[0][note - 1] <= period) --note;
    notes[period] = uint8_t(note);
  }
  return notes;
}();

}  // namespace

int pt_read_byte(PtModule& loader) {
  const std::size_t at = loader.read_pos++;
  return at < loader.size ? loader.image[at] : 0;
}

int pt_read_word(PtModule& loader) {
  const int high = pt_read_byte(loader);
  return high * 256 + pt_read_byte(loader);
}

void pt_skip(PtModule& loader, int n) { loader.read_pos += std::size_t(n); }

uint8_t pt_note_index(uint32_t period) {
  return period < CELL_PERIODS ? note_of_period[period] : 0;
}

void pt_unpack_pattern(std::span<uint8_t> cells) {
  for (std::size_t at = 0; at + PT_CELL_BYTES <= cells.size(); at += PT_CELL_BYTES) {
    uint8_t* cell = &cells[at];
    const uint32_t period = uint32_t(cell[0] & 15) * 256 + cell[1];
    const int sample = (cell[0] & 240) + (cell[2] >> 4);
    cell[0] = uint8_t(sample <= HIGHEST_SAMPLE ? sample : 0);
    cell[2] = uint8_t(cell[2] & 15);
    cell[1] = pt_note_index(period);
  }
}

int pt_takemod(PtModule& loader, const PtDriverBinding& driver, uint8_t* image, std::size_t size) {
  if (image == nullptr || size < PT_HEADER_BYTES) return reject(loader, ERROR_TOO_SHORT);
  loader.image = image;
  loader.size = size;
  loader.read_pos = 0;
  pt_skip(loader, TITLE_BYTES);
  for (std::size_t s = 1; s <= HIGHEST_SAMPLE; ++s) {
    pt_skip(loader, SAMPLE_NAME_BYTES);
    loader.sample_length[s] = pt_read_word(loader) * 2;
    loader.sample_finetune[s] = uint8_t(pt_read_byte(loader) & 15);
    loader.sample_volume[s] = std::min<int32_t>(pt_read_byte(loader), MAX_SAMPLE_VOLUME);
    loader.sample_loop_start[s] = pt_read_word(loader) * 2;
    loader.sample_loop_length[s] = pt_read_word(loader) * 2;
  }
  // Only 128 order entries exist: a longer song plays the 128.
  loader.song_length = uint8_t(std::min(pt_read_byte(loader), PT_ORDERS));
  loader.restart = pt_read_byte(loader);
  if (loader.restart > LAST_RESTART) loader.restart = 0;
  for (uint8_t& order : loader.order_table) order = uint8_t(pt_read_byte(loader));
  for (std::size_t i = 0; i < 4; ++i) loader.tag[i] = char(pt_read_byte(loader));
  loader.tag[4] = 0;

  const int32_t channels = channels_for_tag(loader.tag);
  if (channels == 0) return reject(loader, ERROR_UNKNOWN_TYPE);
  // Every order byte counts, played or not, as the file's pattern count.
  const int highest = *std::max_element(loader.order_table.begin(), loader.order_table.end());
  if (highest >= PT_ORDERS) return reject(loader, ERROR_BAD_ORDER);
  const std::size_t pattern_bytes = std::size_t(channels) * PATTERN_CELLS_PER_CHANNEL * PT_CELL_BYTES;
  if (std::size_t(highest + 1) * pattern_bytes > size - loader.read_pos) {
    return reject(loader, ERROR_PATTERNS_CUT);
  }

  loader.channels = channels;
  loader.patterns.fill(nullptr);
  for (std::size_t p = 0; p <= std::size_t(highest); ++p) {
    loader.patterns[p] = image + loader.read_pos;
    pt_unpack_pattern(std::span<uint8_t>(loader.patterns[p], pattern_bytes));
    loader.read_pos += pattern_bytes;
  }
  register_samples(loader, driver);
  if (driver) driver.set_voice_count(channels);
  return 1;
}

}  // namespace music
