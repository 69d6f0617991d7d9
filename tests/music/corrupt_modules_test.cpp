// Damaged, truncated and random modules: each is rejected or played safely (the sanitizer build
// reports any read or write outside the image or the tables). Images are copied into buffers
// of exactly their size so that one byte too far is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/rng.h"
#include "module_builder.h"
#include "music/loader.h"
#include "music/music.h"

namespace {

namespace fs = std::filesystem;
using music_test::ModuleBuilder;
using music_test::SampleSpec;

// Loads and plays: a quarter second mixed in device-sized calls, two seconds of fast-forward,
// another quarter second mixed. Returns whether the module was accepted; a rejection leaves
// the output silent.
bool load_and_play(const std::vector<uint8_t>& bytes) {
  music::Music tune;
  std::vector<uint8_t> image(bytes);  // exactly the file's size
  const bool loaded = music::music_start_alone(tune, 44100, image.data(), image.size()) == 1;
  std::vector<uint8_t> buffer(1024);
  bool sound = false;
  int32_t now = 0;
  for (int part = 0; part < 3; ++part) {
    for (int call = 0; call < (part == 1 ? 8 : 43); ++call, now += 6) {
      if (part == 1) {
        music::music_mix_at(tune, nullptr, 44100, now);
        continue;
      }
      std::fill(buffer.begin(), buffer.end(), uint8_t{0});
      music::music_mix_at(tune, buffer.data(), int(buffer.size()), now);
      sound = sound || std::any_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b != 0; });
    }
  }
  if (!loaded) {
    EXPECT_FALSE(sound);
  }
  return loaded;
}

TEST(CorruptModules, RealModulesCutAtManyLengths) {
  const fs::path dir = fs::path(VK_SHARED_DIR) / "mods";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no modules in " << dir;
  int accepted = 0, rejected = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".mod") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::size_t> cuts = {0, 1, 600, 1083, 1084, 1085, 1084 + 1023, 1084 + 2048, whole.size() - 1};
    for (int k = 1; k < 12; ++k) cuts.push_back(whole.size() * std::size_t(k) / 12);
    for (std::size_t cut : cuts) {
      SCOPED_TRACE(cut);
      if (cut > whole.size()) continue;
      const bool loaded = load_and_play(std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
      (loaded ? accepted : rejected) += 1;
      if (cut < 1084) {
        EXPECT_FALSE(loaded);
      }
    }
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(rejected, 0);
}

TEST(CorruptModules, HandMadeDamage) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool loads;
  };
  std::vector<Case> cases;
  {
    ModuleBuilder b;  // every header value at its largest, data nowhere near
    for (int s = 1; s <= 31; ++s) b.sample(s, SampleSpec{0xFFFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF, {}});
    b.cell(0, 0, 0, 31, 24).cell(0, 0, 1, 5, 0, 9, 0xFF);
    std::vector<uint8_t> bytes = b.build();
    bytes.resize(b.sample_data_offset() + 100);
    cases.push_back({"huge samples, few bytes", bytes, true});
  }
  {
    ModuleBuilder b;
    b.sample(1, SampleSpec{100, 0, 64, 90, 50, {}});  // loop far past the end
    b.sample(2, SampleSpec{8, 0, 64, 0, 8, {}});      // the last sample loops to the file's end
    b.cell(0, 0, 0, 1, 60).cell(0, 0, 1, 2, 83).cell(0, 1, 1, 2, 83, 9, 0);
    cases.push_back({"loops past the sample and the file", b.build(), true});
  }
  {
    ModuleBuilder b;
    b.song({0}, 255, 255);
    b.sample(1, SampleSpec{50, 0, 64, 0, 1, {}});
    for (int row = 0; row < 64; ++row) {
      b.cell_period(0, row, 0, 0xFF, 0xFFF, 0xE, 0x6F);  // sample 255, period 4095, loop back
      b.cell(0, row, 1, 1, 83, 0, 0xFF);                   // arpeggio past the table
      b.cell(0, row, 2, 0, 80, 0xD, 0x99);                 // break to row 99
      b.cell(0, row, 3, 1, 0, 0xB, 0xFF);                  // jump far past the song
    }
    cases.push_back({"every cell out of bounds", b.build(), true});
  }
  {
    ModuleBuilder b;
    b.song({0}).order_byte(1, 127);
    std::vector<uint8_t> bytes = b.build();
    bytes.resize(1084 + 127 * 1024);
    cases.push_back({"pattern 127 named, one byte short of it", bytes, false});
  }
  {
    ModuleBuilder b;
    b.song({0}, 0, 0);  // song length 0
    b.sample(1, SampleSpec{4, 0, 64, 0, 2, {}});
    b.cell(0, 0, 0, 1, 36, 0xB, 0);
    b.cell(0, 1, 0, 0, 0, 0xE, 0x60);
    b.cell(0, 2, 0, 0, 0, 0xE, 0x62);
    cases.push_back({"song length 0 with jumps and loops", b.build(), true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.loads, load_and_play(c.bytes));
  }
}

// Random patterns in well-shaped modules reach every effect with every parameter: jumps,
// breaks, loops and delays in any mix, arpeggios off the table, offsets past the samples.
TEST(CorruptModules, RandomPatternsPlaySafely) {
  common::Rng rng = common::rng_seeded(12345);
  auto rnd = [&rng](int n) { return int(common::rng_next(rng) % n); };
  for (int song = 0; song < 60; ++song) {
    SCOPED_TRACE(song);
    const int channels = (song % 3 == 0) ? 8 : 4;
    ModuleBuilder b(channels == 8 ? "8CHN" : "M.K.", channels);
    std::vector<uint8_t> orders;
    for (int i = 0, n = 1 + rnd(8); i < n; ++i) orders.push_back(uint8_t(rnd(4)));
    b.song(orders, rnd(128));
    for (int s = 1; s <= 31; s += 1 + rnd(4)) {
      std::vector<int8_t> data(std::size_t(rnd(300)) * 2);
      for (int8_t& d : data) d = int8_t(rnd(256) - 128);
      const int words = int(data.size() / 2);
      b.sample(s, SampleSpec{words, rnd(256), rnd(256), rnd(words + 20), rnd(words + 20), data});
    }
    for (int p = 0; p < 4; ++p) {
      for (int row = 0; row < 64; ++row) {
        for (int ch = 0; ch < channels; ++ch) {
          if (rnd(3) == 0) continue;
          b.cell_period(p, row, ch, rnd(40), rnd(3) == 0 ? rnd(4096) : 0, rnd(16), rnd(256));
        }
      }
    }
    EXPECT_TRUE(load_and_play(b.build()));
  }
}

}  // namespace
