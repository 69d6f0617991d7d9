// A small in-memory builder of 31-sample tracker modules for tests: header values exactly as
// the file holds them (words, raw bytes), cells in file form, sample bytes. Any test may reuse
// it; it knows nothing of the player.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace music_test {

// A sample header as stored in the file (lengths in 16-bit words), plus its data.
struct SampleSpec {
  int length_words = 0;
  int finetune = 0;        // the raw byte; the player uses its low nibble
  int volume = 64;         // the raw byte
  int loop_start_words = 0;
  int loop_length_words = 1;  // 1 word = no loop
  std::vector<int8_t> data;   // padded with zeros (or cut) to the length
};

// The periods of finetune 0 as the file stores them: index 0 = 3424 ... 83 = 28.
inline constexpr std::array<uint16_t, 84> NOTE_PERIODS = {
    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960,  906,
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480,  453,
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240,  226,
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120,  113,
    107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,   56,
    53,   50,   47,   45,   42,   40,   37,   35,   33,   31,   30,   28};

inline constexpr int NO_NOTE = -1;

class ModuleBuilder {
 public:
  explicit ModuleBuilder(std::string tag = "M.K.", int channels = 4)
      : tag_(std::move(tag)), channels_(channels) {
    orders_.fill(0);
  }

  // The played orders; song length defaults to their count. Entries beyond stay 0.
  ModuleBuilder& song(const std::vector<uint8_t>& orders, int restart = 127, int song_length = -1) {
    for (std::size_t i = 0; i < orders.size() && i < orders_.size(); ++i) orders_[i] = orders[i];
    song_length_ = song_length >= 0 ? song_length : int(orders.size());
    restart_ = restart;
    return *this;
  }

  ModuleBuilder& order_byte(int index, uint8_t value) {
    orders_[std::size_t(index)] = value;
    return *this;
  }

  ModuleBuilder& sample(int number, SampleSpec spec) {
    samples_[std::size_t(number - 1)] = std::move(spec);
    return *this;
  }

  // One cell in file form: sample number 0..255 split over the nibbles, a raw 12-bit period.
  ModuleBuilder& cell_period(int pattern, int row, int channel, int sample, int period, int command,
                             int param) {
    Cell& c = cell_at(pattern, row, channel);
    c[0] = uint8_t((sample & 0xF0) | ((period >> 8) & 15));
    c[1] = uint8_t(period & 0xFF);
    c[2] = uint8_t(((sample & 15) << 4) | (command & 15));
    c[3] = uint8_t(param);
    return *this;
  }

  // A cell by note index (finetune-0 period) or NO_NOTE.
  ModuleBuilder& cell(int pattern, int row, int channel, int sample, int note, int command = 0,
                      int param = 0) {
    const int period = note == NO_NOTE ? 0 : NOTE_PERIODS[std::size_t(note)];
    return cell_period(pattern, row, channel, sample, period, command, param);
  }

  // The whole file: header, patterns 0..(largest order byte), sample data in order.
  std::vector<uint8_t> build() const {
    std::vector<uint8_t> out(1084, 0);
    std::memcpy(out.data(), "builder test song", 17);
    for (std::size_t s = 0; s < samples_.size(); ++s) {
      uint8_t* h = &out[20 + 30 * s];
      const SampleSpec& spec = samples_[s];
      put_word(h + 22, spec.length_words);
      h[24] = uint8_t(spec.finetune);
      h[25] = uint8_t(spec.volume);
      put_word(h + 26, spec.loop_start_words);
      put_word(h + 28, spec.loop_length_words);
    }
    out[950] = uint8_t(song_length_);
    out[951] = uint8_t(restart_);
    std::copy(orders_.begin(), orders_.end(), out.begin() + 952);
    for (std::size_t i = 0; i < 4 && i < tag_.size(); ++i) out[1080 + i] = uint8_t(tag_[i]);
    const int patterns = *std::max_element(orders_.begin(), orders_.end()) + 1;
    const std::size_t pattern_bytes = std::size_t(channels_) * 64 * 4;
    for (int p = 0; p < patterns; ++p) {
      std::vector<uint8_t> bytes(pattern_bytes, 0);
      for (const auto& [key, c] : cells_) {
        if (key.pattern != p) continue;
        std::copy(c.begin(), c.end(), bytes.begin() + std::ptrdiff_t((key.row * channels_ + key.channel) * 4));
      }
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (const SampleSpec& spec : samples_) {
      std::vector<int8_t> data = spec.data;
      data.resize(std::size_t(spec.length_words) * 2, 0);
      for (int8_t b : data) out.push_back(uint8_t(b));
    }
    return out;
  }

  // Where sample data starts in build()'s output.
  std::size_t sample_data_offset() const {
    const int patterns = *std::max_element(orders_.begin(), orders_.end()) + 1;
    return 1084 + std::size_t(patterns) * std::size_t(channels_) * 256;
  }

 private:
  using Cell = std::array<uint8_t, 4>;
  struct Key {
    int pattern, row, channel;
  };

  Cell& cell_at(int pattern, int row, int channel) {
    for (auto& [key, c] : cells_) {
      if (key.pattern == pattern && key.row == row && key.channel == channel) return c;
    }
    cells_.push_back({Key{pattern, row, channel}, Cell{}});
    return cells_.back().second;
  }

  static void put_word(uint8_t* at, int value) {
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
  }

  std::string tag_;
  int channels_;
  std::array<uint8_t, 128> orders_{};
  int song_length_ = 1;
  int restart_ = 127;
  std::array<SampleSpec, 31> samples_{};
  std::vector<std::pair<Key, Cell>> cells_;
};

}  // namespace music_test
