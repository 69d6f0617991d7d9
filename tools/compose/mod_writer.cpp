// Serialises the module model into the big-endian "M.K." file layout.
#include "mod_writer.h"

#include <algorithm>
#include <stdexcept>

namespace compose {

// The position in the letters table is the semitone, two characters per entry, and the octave
// digit adds twelve per step: "C#2" gives 1 + 12 = 13, period 404. Naturals need their dash; flats
// and lower case match nothing and throw.
Note note(std::string_view name) {
  static constexpr std::string_view letters = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (name.size() != 3 || name[2] < '1' || name[2] > '3') {
    throw std::invalid_argument("bad note name: " + std::string(name));
  }
  for (size_t i = 0; i < 12; ++i) {
    if (letters.substr(2 * i, 2) == name.substr(0, 2)) {
      return Note{static_cast<int>(i) + 12 * (name[2] - '1')};
    }
  }
  throw std::invalid_argument("bad note name: " + std::string(name));
}

namespace {

// High byte first. Bits above the low 16 are dropped, so check_sample's limit of 65535 words must
// hold before a length gets here.
void put_word(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Writes exactly `size` bytes, padding with zeros and cutting longer text, so the fields that
// follow keep their fixed offsets.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  }
}

void check_sample(const Sample& s) {
  const auto fail = [&](const char* why) {
    throw std::invalid_argument("sample " + s.name + ": " + why);
  };
  if (s.data.size() % 2 != 0 || s.data.size() > 2 * 65535) fail("length must be even and fit 16 bits of words");
  if (s.volume > 64) fail("volume above 64");
  if (s.finetune < -8 || s.finetune > 7) fail("finetune outside -8..7");
  if (s.loop_start % 2 != 0 || s.loop_length % 2 != 0) fail("loop must be in whole words");
  if (s.loop_length > 0 && s.loop_start + s.loop_length > s.data.size()) fail("loop past the end");
  if (std::ranges::find(s.data, int8_t{-128}) != s.data.end()) fail("byte -128 could wrap the mix");
}

}  // namespace

std::vector<uint8_t> module_bytes(const Module& module) {
  if (module.orders.empty() || module.orders.size() > 128) {
    throw std::invalid_argument("song needs 1..128 orders");
  }
  // Relies on the empty check above. Players take the pattern count from the highest order entry,
  // so patterns 0..highest are all written, even unreferenced ones, and later ones are left out.
  const uint8_t highest = *std::ranges::max_element(module.orders);
  if (highest >= module.patterns.size()) throw std::invalid_argument("order names a missing pattern");

  std::vector<uint8_t> out;
  put_text(out, module.title, 20);
  for (const Sample& s : module.samples) {
    check_sample(s);
    put_text(out, s.name, 22);
    put_word(out, static_cast<uint32_t>(s.data.size() / 2));
    // Signed value in the low four bits: -3 is stored as 13.
    out.push_back(static_cast<uint8_t>(s.finetune & 0x0F));
    out.push_back(s.volume);
    if (s.loop_length > 0) {
      put_word(out, s.loop_start / 2);
      put_word(out, s.loop_length / 2);
    } else {
      put_word(out, 0);
      put_word(out, 1);  // the format's "no loop": one word
    }
  }
  out.push_back(static_cast<uint8_t>(module.orders.size()));
  out.push_back(0);  // restart at order 0
  for (size_t i = 0; i < 128; ++i) {
    out.push_back(i < module.orders.size() ? module.orders[i] : 0);
  }
  for (char c : std::string_view("M.K.")) out.push_back(static_cast<uint8_t>(c));

  for (size_t p = 0; p <= highest; ++p) {
    for (const auto& row : module.patterns[p]) {
      for (const Cell& cell : row) {
        if (cell.sample > MOD_SAMPLES || cell.period > 0xFFF || cell.effect.command > 15) {
          throw std::invalid_argument("cell out of range in pattern " + std::to_string(p));
        }
        // The sample number is split around the 12-bit period. Sample 14, period 428 (0x1AC) and
        // volume(18) become 01 AC EC 12; the range check above keeps the fields from spilling into
        // each other.
        out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (cell.period >> 8)));
        out.push_back(static_cast<uint8_t>(cell.period & 0xFF));
        out.push_back(static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect.command));
        out.push_back(cell.effect.param);
      }
    }
  }
  // Raw data in header order with no separators; a reader finds each sample by adding up the
  // header lengths.
  for (const Sample& s : module.samples) {
    for (int8_t b : s.data) out.push_back(static_cast<uint8_t>(b));
  }
  return out;
}

}  // namespace compose
