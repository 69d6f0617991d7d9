// The module loader: tags, header values, pattern unpacking, sample registration, and what it
// does with files that claim more than they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "module_builder.h"
#include "music/loader.h"
#include "music/music.h"
#include "music/period_table.h"
#include "recording_driver.h"

namespace {

using music_test::DriverCall;
using music_test::ModuleBuilder;
using music_test::recording;
using music_test::SampleSpec;

void fresh_recording(music::Music& tune) {
  tune.driver = music::PtDriverBinding{&music_test::recording_driver, nullptr};
  music_test::start_recording();
}

std::vector<DriverCall> calls_of(DriverCall::Op op) {
  std::vector<DriverCall> out;
  for (const DriverCall& c : recording.calls) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

struct TagCase {
  const char tag[5];
  int channels;  // 0 = rejected
};
constexpr TagCase tag_cases[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"4CHN", 4}, {"FLT4", 4}, {"2CHN", 2}, {"6CHN", 6},
    {"8CHN", 8}, {"FLT8", 8}, {"OCTA", 8}, {"10CH", 10}, {"32CH", 32}, {"STOP", 0},
    {"CD81", 0}, {"M.K ", 0}, {"m.k.", 0}, {"34CH", 0},
};

TEST(ModuleLoader, TagGivesChannelCountOrRejects) {
  for (const TagCase& c : tag_cases) {
    SCOPED_TRACE(c.tag);
    music::Music tune;  // a new run for each case
    fresh_recording(tune);
    std::vector<uint8_t> image = ModuleBuilder(c.tag, c.channels ? c.channels : 4).build();
    const int loaded = music::pt_takemod(tune.module, tune.driver, image.data(), image.size());
    EXPECT_EQ(c.channels != 0 ? 1 : 0, loaded);
    EXPECT_EQ(c.channels, tune.module.channels);
    const auto counts = calls_of(DriverCall::set_voice_count);
    if (c.channels != 0) {
      ASSERT_EQ(1u, counts.size());
      EXPECT_EQ(c.channels, counts[0].a);
    } else {
      EXPECT_TRUE(counts.empty());
      EXPECT_STREQ("pt_takemod error: unknown module type!", tune.module.error);
    }
  }
}

TEST(ModuleLoader, FourZeroBytesAsTagAreRejected) {
  music::Music tune;
  fresh_recording(tune);
  std::vector<uint8_t> image = ModuleBuilder("M.K.").build();
  std::memset(&image[1080], 0, 4);
  EXPECT_EQ(0, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  EXPECT_STREQ("pt_takemod error: unknown module type!", music::music_error(tune));
  EXPECT_TRUE(calls_of(DriverCall::define_sample).empty());
}

TEST(ModuleLoader, RejectedTagKeepsHeaderValuesAndLeavesPatternsUntouched) {
  music::Music tune;
  fresh_recording(tune);
  ModuleBuilder b("XXXX");
  b.song({3, 1}, 5).sample(2, SampleSpec{10, 0, 40, 0, 1, {}}).cell(0, 0, 0, 1, 24);
  std::vector<uint8_t> image = b.build();
  const std::vector<uint8_t> before = image;
  EXPECT_EQ(0, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  EXPECT_EQ(2, tune.module.song_length);
  EXPECT_EQ(5, tune.module.restart);
  EXPECT_EQ(40, tune.module.sample_volume[2]);
  EXPECT_EQ(before, image);
}

struct RestartCase {
  int byte;
  int restart;
};
constexpr RestartCase restart_cases[] = {{0, 0}, {5, 5}, {126, 126}, {127, 0}, {128, 0}, {255, 0}};

TEST(ModuleLoader, RestartAbove126ReadsAsZero) {
  for (const RestartCase& c : restart_cases) {
    SCOPED_TRACE(c.byte);
    music::Music tune;  // a new run for each case
    fresh_recording(tune);
    std::vector<uint8_t> image = ModuleBuilder().song({0}, c.byte).build();
    ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
    EXPECT_EQ(c.restart, tune.module.restart);
  }
}

struct VolumeCase {
  int byte;
  int volume;
};
constexpr VolumeCase volume_cases[] = {{0, 0}, {1, 1}, {64, 64}, {65, 64}, {200, 64}, {255, 64}};

TEST(ModuleLoader, SampleVolumeAbove64ReadsAs64) {
  for (const VolumeCase& c : volume_cases) {
    SCOPED_TRACE(c.byte);
    music::Music tune;  // a new run for each case
    fresh_recording(tune);
    std::vector<uint8_t> image = ModuleBuilder().sample(7, SampleSpec{4, 0, c.byte, 0, 1, {}}).build();
    ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
    EXPECT_EQ(c.volume, tune.module.sample_volume[7]);
  }
}

TEST(ModuleLoader, FinetuneKeepsTheLowNibble) {
  music::Music tune;
  fresh_recording(tune);
  std::vector<uint8_t> image = ModuleBuilder()
                                   .sample(1, SampleSpec{4, 0x1F, 64, 0, 1, {}})
                                   .sample(2, SampleSpec{4, 0x08, 64, 0, 1, {}})
                                   .build();
  ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  EXPECT_EQ(15, tune.module.sample_finetune[1]);
  EXPECT_EQ(8, tune.module.sample_finetune[2]);
}

struct LoopCase {
  int loop_start_words, loop_length_words;
  int loop_start, loop_end, looped;  // as registered, in bytes
};
// A 100-word sample (200 bytes); the file is followed by a second sample, so its loop end
// byte is readable.
constexpr LoopCase loop_cases[] = {
    {0, 0, 0, 0, 0},       // no loop
    {10, 1, 20, 22, 0},    // one word: not looped, loop end still start + 2
    {10, 2, 20, 24, 1},    // two words (4 bytes) loop
    {0, 100, 0, 200, 1},   // the whole sample
    {50, 80, 100, 200, 1}, // past the end: cut at the sample's end
    {99, 5, 198, 200, 0},  // cut to 2 bytes: no loop left
    {120, 10, 240, 240, 0},  // starts past the end: no loop
};

TEST(ModuleLoader, RegistersLoopsWithTheirFlag) {
  for (const LoopCase& c : loop_cases) {
    SCOPED_TRACE(testing::Message() << c.loop_start_words << "+" << c.loop_length_words);
    music::Music tune;  // a new run for each case
    fresh_recording(tune);
    ModuleBuilder b;
    b.sample(1, SampleSpec{100, 0, 64, c.loop_start_words, c.loop_length_words, {}})
        .sample(2, SampleSpec{4, 0, 64, 0, 1, {}});
    std::vector<uint8_t> image = b.build();
    ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
    const auto defs = calls_of(DriverCall::define_sample);
    ASSERT_EQ(2u, defs.size());
    EXPECT_EQ(1, defs[0].a);
    EXPECT_EQ(200, defs[0].b);
    if (c.looped) {
      EXPECT_EQ(c.loop_start, defs[0].c);
      EXPECT_EQ(c.loop_end, defs[0].d);
    }
    EXPECT_EQ(c.looped, defs[0].e);
    if (c.loop_length_words == 1) {
      EXPECT_EQ(c.loop_end, defs[0].d);
    }
  }
}

TEST(ModuleLoader, LoopEndingOnTheLastByteOfTheImageMovesDownOneByte) {
  music::Music tune;
  fresh_recording(tune);
  ModuleBuilder b;
  b.sample(1, SampleSpec{8, 0, 64, 2, 6, {}});  // 16 bytes, loop 4..16, last in the file
  std::vector<uint8_t> image = b.build();
  ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  const auto defs = calls_of(DriverCall::define_sample);
  ASSERT_EQ(1u, defs.size());
  EXPECT_EQ(16, defs[0].b);
  EXPECT_EQ(3, defs[0].c);
  EXPECT_EQ(15, defs[0].d);  // same 12-byte loop, its last byte inside the image
  EXPECT_EQ(1, defs[0].e);
}

TEST(ModuleLoader, SamplesFollowEveryPatternTheOrderTableNames) {
  music::Music tune;
  fresh_recording(tune);
  ModuleBuilder b;
  b.song({0, 1}).order_byte(100, 5);  // beyond the song length, yet pattern 5 is in the file
  b.sample(1, SampleSpec{2, 0, 64, 0, 1, {1, 2, 3, 4}});
  b.sample(3, SampleSpec{1, 0, 64, 0, 1, {9, 8}});
  std::vector<uint8_t> image = b.build();
  ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  const std::size_t data_at = 1084 + 6 * 1024;
  ASSERT_EQ(data_at, b.sample_data_offset());
  const auto defs = calls_of(DriverCall::define_sample);
  ASSERT_EQ(2u, defs.size());  // sample 2 has length 0: no call, no bytes
  EXPECT_EQ(1, defs[0].a);
  EXPECT_EQ(reinterpret_cast<const int8_t*>(image.data() + data_at), defs[0].data);
  EXPECT_EQ(3, defs[1].a);
  EXPECT_EQ(reinterpret_cast<const int8_t*>(image.data() + data_at + 4), defs[1].data);
  EXPECT_EQ(image.data() + 1084 + 5 * 1024, tune.module.patterns[5]);
}

struct PeriodCase {
  uint16_t period;
  uint8_t note;
};
constexpr PeriodCase period_cases[] = {{856, 24}, {850, 25}, {113, 59}, {0, 84}, {3424, 0},
                                       {3500, 0}, {4095, 0}, {28, 83}, {27, 84}, {428, 36},
                                       {3423, 1}, {857, 24}, {855, 25}, {29, 83}};

TEST(ModuleLoader, UnpacksPeriodToNoteIndex) {
  for (const PeriodCase& c : period_cases) {
    SCOPED_TRACE(c.period);
    uint8_t cell[4] = {uint8_t(0x10 | (c.period >> 8)), uint8_t(c.period & 0xFF), 0x2C, 0x40};
    music::pt_unpack_pattern(cell);
    EXPECT_EQ(c.note, cell[1]);
    EXPECT_EQ(0x12, cell[0]);  // sample 18: high nibble from byte 0, low from byte 2
    EXPECT_EQ(0x0C, cell[2]);
    EXPECT_EQ(0x40, cell[3]);
  }
}

// Every period a cell can hold, at every boundary of the table: the first note at or below it,
// or no note below the lowest.
TEST(ModuleLoader, EveryPeriodGivesTheFirstNoteAtOrBelowIt) {
  const auto& row = music::pt_period_table[0];
  for (uint32_t period = 0; period < 4096; ++period) {
    const uint8_t note = music::pt_note_index(period);
    ASSERT_LE(note, music::PT_NO_NOTE) << period;
    if (note == music::PT_NO_NOTE) {
      ASSERT_LT(period, row[music::PT_NO_NOTE - 1]);
    } else {
      ASSERT_LE(row[note], period);
      if (note > 0) {
        ASSERT_GT(row[note - 1u], period) << period;
      }
    }
  }
}

TEST(ModuleLoader, SampleNumberAbove31UnpacksAsNoSample) {
  uint8_t cells[8] = {0x10, 0x00, 0xF0, 0x00, 0x20, 0x00, 0x10, 0x00};  // samples 31 and 33
  music::pt_unpack_pattern(cells);
  EXPECT_EQ(31, cells[0]);
  EXPECT_EQ(0, cells[4]);
}

TEST(ModuleLoader, PatternsAreUnpackedInPlace) {
  music::Music tune;
  fresh_recording(tune);
  ModuleBuilder b("6CHN", 6);
  b.song({0, 1}).cell(1, 63, 5, 3, 24, 0xC, 0x20);
  std::vector<uint8_t> image = b.build();
  ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  const uint8_t* cell = tune.module.patterns[1] + (63 * 6 + 5) * 4;
  EXPECT_EQ(3, cell[0]);
  EXPECT_EQ(24, cell[1]);
  EXPECT_EQ(0xC, cell[2]);
  EXPECT_EQ(0x20, cell[3]);
  EXPECT_EQ(84, tune.module.patterns[0][1]);  // an empty cell has no note
}

// Files that claim more than they hold.
TEST(ModuleLoader, ShortHeaderIsRejected) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{950}, std::size_t{1083}}) {
    SCOPED_TRACE(size);
    music::Music tune;  // a new run for each case
    fresh_recording(tune);
    std::vector<uint8_t> image = ModuleBuilder().build();
    image.resize(size);
    EXPECT_EQ(0, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
    EXPECT_STREQ("pt_takemod error: file too short!", music::music_error(tune));
    EXPECT_EQ(0, tune.module.channels);
  }
}

TEST(ModuleLoader, PatternsCutShortAreRejectedBeforeAnyIsUnpacked) {
  music::Music tune;
  fresh_recording(tune);
  std::vector<uint8_t> image = ModuleBuilder().song({0, 2}).cell(0, 0, 0, 1, 24).build();
  image.resize(1084 + 3 * 1024 - 1);
  const std::vector<uint8_t> before = image;
  EXPECT_EQ(0, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  EXPECT_STREQ("pt_takemod error: patterns cut short!", music::music_error(tune));
  EXPECT_EQ(before, image);
  EXPECT_TRUE(calls_of(DriverCall::define_sample).empty());
}

TEST(ModuleLoader, OrderByteOf128OrMoreIsRejected) {
  for (int value : {128, 200, 255}) {
    SCOPED_TRACE(value);
    music::Music tune;  // a new run for each case
    fresh_recording(tune);
    std::vector<uint8_t> image = ModuleBuilder().song({0}).order_byte(127, uint8_t(value)).build();
    EXPECT_EQ(0, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
    EXPECT_STREQ("pt_takemod error: pattern number above 127!", music::music_error(tune));
  }
}

TEST(ModuleLoader, SongLengthAbove128PlaysThe128) {
  music::Music tune;
  fresh_recording(tune);
  std::vector<uint8_t> image = ModuleBuilder().song({0}, 0, 200).build();
  ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  EXPECT_EQ(128, tune.module.song_length);
}

TEST(ModuleLoader, SampleDataCutShortKeepsWhatIsThere) {
  music::Music tune;
  fresh_recording(tune);
  ModuleBuilder b;
  b.sample(1, SampleSpec{10, 0, 64, 0, 1, {}}).sample(2, SampleSpec{10, 0, 64, 2, 8, {}})
      .sample(3, SampleSpec{10, 0, 64, 0, 1, {}});
  std::vector<uint8_t> image = b.build();
  image.resize(b.sample_data_offset() + 20 + 7);  // sample 2 has 7 of its 20 bytes, 3 none
  ASSERT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  const auto defs = calls_of(DriverCall::define_sample);
  ASSERT_EQ(2u, defs.size());
  EXPECT_EQ(2, defs[1].a);
  EXPECT_EQ(7, defs[1].b);
  // The loop 4..20 ends at the sample's end (7), whose byte lies past the image: 3..6.
  EXPECT_EQ(1, defs[1].e);
  EXPECT_EQ(3, defs[1].c);
  EXPECT_EQ(6, defs[1].d);
}

TEST(ModuleLoader, WithoutADriverNothingIsCalledAndTheModuleStillParses) {
  music::Music tune;
  music_test::start_recording();
  std::vector<uint8_t> image = ModuleBuilder().sample(1, SampleSpec{4, 0, 64, 0, 1, {}}).build();
  EXPECT_EQ(1, music::pt_takemod(tune.module, tune.driver, image.data(), image.size()));
  EXPECT_TRUE(recording.calls.empty());
  EXPECT_EQ(4, tune.module.channels);
}

}  // namespace

namespace {

// Rows 1..15 of the period table against the rule that makes them: entry i of the row for
// signed finetune f is 3424 x 2^(-i/12 - f/96) rounded to the nearest period, except the
// first six entries of the rows for +1, -8 and -1, which hold the tracker's own values
// (typed in below); the rows fall strictly, entry 84 repeats 83, and 27 and 3628 are the
// extremes of the whole table.
TEST(PeriodTable, RowsOneToFifteenFollowTheirRule) {
  const std::pair<int, std::array<int, 6>> tracker_starts[] = {
      {1, {3400, 3209, 3029, 2859, 2698, 2547}},
      {8, {3628, 3424, 3232, 3050, 2879, 2717}},
      {15, {3448, 3254, 3071, 2899, 2736, 2583}},
  };
  int smallest = 65535, largest = 0;
  for (int row = 0; row < music::PT_FINETUNE_ROWS; ++row) {
    const auto& r = music::pt_period_table[std::size_t(row)];
    for (uint16_t v : r) smallest = std::min<int>(smallest, v), largest = std::max<int>(largest, v);
    if (row == 0) continue;  // the tracker's own row, checked whole by the unpacker's tests
    SCOPED_TRACE(row);
    const int finetune = row < 8 ? row : row - 16;
    for (int i = 0; i < 84; ++i) {
      SCOPED_TRACE(i);
      // The exponent over one exact division: -6 (where 3424 / 64 = 53.5 must round up) stays -6.
      const double exact = 3424.0 * std::exp2(double(-(8 * i + finetune)) / 96.0);
      int expected = int(std::lround(exact));
      for (const auto& [tracker_row, start] : tracker_starts) {
        if (tracker_row == row && i < 6) expected = start[std::size_t(i)];
      }
      EXPECT_EQ(expected, r[std::size_t(i)]);
      EXPECT_LE(std::abs(r[std::size_t(i)] - exact), 3.0);
      if (i > 0) {
        EXPECT_LT(r[std::size_t(i)], r[std::size_t(i - 1)]);
      }
    }
    EXPECT_EQ(r[83], r[84]);
  }
  EXPECT_EQ(music::PT_PERIOD_MIN, smallest);
  EXPECT_EQ(27, smallest);
  EXPECT_EQ(music::PT_PERIOD_MAX, largest);
  EXPECT_EQ(3628, largest);
}

}  // namespace
