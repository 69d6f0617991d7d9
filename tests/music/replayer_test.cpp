// The replayer, tick by tick, through the calls it sends to a recording pt_driver: every effect
// command at tick 0 and later ticks, and the row, pattern and order flow.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "common/rng.h"
#include "module_builder.h"
#include "music/music.h"
#include "music/replayer.h"
#include "recording_driver.h"

namespace {

using music_test::ModuleBuilder;
using music_test::NO_NOTE;
using music_test::SampleSpec;

constexpr int NO = NO_NOTE;

// Sample 1: volume 48, finetune 0. Sample 2: finetune -8. Sample 3: finetune +7.
ModuleBuilder base_module() {
  ModuleBuilder b;
  b.sample(1, SampleSpec{1000, 0, 48, 0, 1, {}});
  b.sample(2, SampleSpec{1000, 8, 64, 0, 1, {}});
  b.sample(3, SampleSpec{1000, 7, 64, 0, 1, {}});
  return b;
}

// Loads with the recording driver bound; the image lives until the next load.
std::vector<uint8_t> loaded_image;
void load(music::Music& tune, const ModuleBuilder& b) {
  tune.driver = music::PtDriverBinding{&music_test::recording_driver, nullptr};
  loaded_image = b.build();
  ASSERT_EQ(1, music::music_load(tune, loaded_image.data(), loaded_image.size()));
}

std::string tick_sends(music::Music& tune, int voice) {
  music_test::start_recording();
  music::pt_tick(tune.player, tune.module, tune.driver);
  return music_test::voice_sends(voice);
}

struct Cell {
  int sample, note, cmd, param;
};

struct EffectCase {
  const char* name;
  std::vector<Cell> rows;              // channel 0, from row 0
  std::array<const char*, 6> ticks;    // voice 0's sends on the last row's ticks 0..5
};

const EffectCase effect_cases[] = {
    {"arpeggio 047", {{1, 36, 0, 0x47}},
     {"v48 p64 s1 t428 o0 t428", "t339", "t285", "t428", "t339", "t285"}},
    {"arpeggio past the table stays on the top note", {{1, 80, 0, 0x3F}},
     {"v48 p64 s1 t33 o0 t33", "t28", "t28", "t33", "t28", "t28"}},
    {"portamento up", {{1, 36, 0, 0}, {0, NO, 1, 8}}, {"", "t420", "t412", "t404", "t396", "t388"}},
    {"portamento up stops at 27", {{1, 82, 0, 0}, {0, NO, 1, 8}}, {"", "t27", "t27", "t27", "t27", "t27"}},
    {"portamento down", {{1, 36, 0, 0}, {0, NO, 2, 4}}, {"", "t432", "t436", "t440", "t444", "t448"}},
    {"portamento down stops at 3628", {{1, 0, 0, 0}, {0, NO, 2, 0xFF}},
     {"", "t3628", "t3628", "t3628", "t3628", "t3628"}},
    {"tone portamento: the note and sample only set the target", {{1, 36, 0, 0}, {1, 48, 3, 0x40}},
     {"v48 p64 s1", "t364", "t300", "t236", "t214", "t214"}},
    // From period 214 up to 428 (the pitch falls): 64 a tick, the last step stops at the target.
    {"tone portamento to a longer period", {{1, 48, 0, 0}, {1, 36, 3, 0x40}},
     {"v48 p64 s1", "t278", "t342", "t406", "t428", "t428"}},
    {"tone portamento to a longer period, speed 1", {{1, 48, 0, 0}, {0, 47, 3, 0x01}},
     {"", "t215", "t216", "t217", "t218", "t219"}},
    {"tone portamento to a shorter period, speed 1", {{1, 36, 0, 0}, {0, 37, 3, 0x01}},
     {"", "t427", "t426", "t425", "t424", "t423"}},
    {"tone portamento keeps its speed when the parameter is 0", {{1, 48, 0, 0}, {0, 36, 3, 0x03}, {0, NO, 3, 0}},
     {"", "t232", "t235", "t238", "t241", "t244"}},
    {"tone portamento with glissando", {{1, 36, 14, 0x31}, {0, 48, 3, 0x20}},
     {"", "t404", "t381", "t339", "t302", "t269"}},
    {"vibrato", {{1, 36, 0, 0}, {0, NO, 4, 0x48}}, {"", "t428", "t434", "t439", "t442", "t444"}},
    {"vibrato offsets truncate toward zero", {{1, 36, 0, 0}, {0, NO, 4, 0xCF}},
     {"", "t428", "t455", "t449", "t417", "t398"}},
    {"tone portamento and volume slide", {{1, 36, 0, 0}, {1, 48, 3, 0x10}, {0, NO, 5, 0x02}},
     {"", "t332 v46", "t316 v44", "t300 v42", "t284 v40", "t268 v38"}},
    {"vibrato and volume slide", {{1, 36, 0, 0}, {0, NO, 4, 0x48}, {0, NO, 6, 0x20}},
     {"", "t442 v50", "t439 v52", "t434 v54", "t428 v56", "t422 v58"}},
    {"tremolo", {{1, 36, 12, 0x20}, {0, NO, 7, 0x48}}, {"", "v32", "v44", "v54", "v61", "v64"}},
    {"tremolo limits to 0..64", {{1, 36, 12, 0x20}, {0, NO, 7, 0xCF}}, {"", "v32", "v64", "v64", "v10", "v0"}},
    {"set panning replaces the sample's panning", {{1, 36, 8, 0x80}}, {"v48 s1 t428 o0 p128", "", "", "", "", ""}},
    {"sample offset", {{1, 36, 9, 0x02}}, {"v48 p64 s1 t428 o512", "", "", "", "", ""}},
    {"sample offset without a note", {{1, 36, 0, 0}, {0, NO, 9, 0x03}}, {"o768", "", "", "", "", ""}},
    {"volume slide up", {{1, 36, 0, 0}, {0, NO, 10, 0x20}}, {"", "v50", "v52", "v54", "v56", "v58"}},
    {"volume slide down", {{1, 36, 0, 0}, {0, NO, 10, 0x03}}, {"", "v45", "v42", "v39", "v36", "v33"}},
    {"volume slide: the high nibble wins", {{1, 36, 0, 0}, {0, NO, 10, 0x34}},
     {"", "v51", "v54", "v57", "v60", "v63"}},
    {"volume slide stops at 64", {{1, 36, 0, 0}, {0, NO, 10, 0xF0}}, {"", "v63", "v64", "v64", "v64", "v64"}},
    {"volume slide stops at 0", {{1, 36, 0, 0}, {0, NO, 10, 0x0F}}, {"", "v33", "v18", "v3", "v0", "v0"}},
    {"set volume keeps 127", {{1, 36, 12, 0x7F}}, {"p64 s1 t428 o0 v127", "", "", "", "", ""}},
    {"a slide after volume 127 comes down to 64", {{1, 36, 12, 0x7F}, {0, NO, 10, 0x10}},
     {"", "v64", "v64", "v64", "v64", "v64"}},
    {"fine portamento up", {{1, 36, 0, 0}, {0, NO, 14, 0x15}}, {"t427", "", "", "", "", ""}},
    {"fine portamento up at 27 does nothing", {{3, 83, 0, 0}, {0, NO, 14, 0x1F}}, {"", "", "", "", "", ""}},
    {"fine portamento down", {{1, 36, 0, 0}, {0, NO, 14, 0x21}}, {"t429", "", "", "", "", ""}},
    {"fine portamento down at 3628 does nothing", {{2, 0, 0, 0}, {0, NO, 14, 0x21}}, {"", "", "", "", "", ""}},
    {"set finetune moves later arpeggios", {{1, 36, 0, 0}, {0, NO, 14, 0x51}, {0, NO, 0, 0x01}},
     {"t425", "t425", "t401", "t425", "t425", "t401"}},
    {"vibrato ramp waveform", {{1, 36, 0, 0}, {0, NO, 14, 0x41}, {0, NO, 4, 0x4F}},
     {"", "t458", "t454", "t450", "t446", "t443"}},
    // Waveform commands on a running vibrato or tremolo (speed 4: position 20 after a row):
    // 0..3 start the wave again from position 0, 4..7 choose the same waves and keep the position.
    {"vibrato sine from the start", {{1, 36, 0, 0}, {0, NO, 4, 0x4F}, {0, NO, 14, 0x40}, {0, NO, 4, 0x4F}},
     {"", "t428", "t439", "t449", "t455", "t458"}},
    {"vibrato sine, position kept", {{1, 36, 0, 0}, {0, NO, 4, 0x4F}, {0, NO, 14, 0x44}, {0, NO, 4, 0x4F}},
     {"", "t455", "t449", "t439", "t428", "t417"}},
    {"vibrato ramp, position kept", {{1, 36, 0, 0}, {0, NO, 4, 0x4F}, {0, NO, 14, 0x45}, {0, NO, 4, 0x4F}},
     {"", "t439", "t435", "t431", "t428", "t425"}},
    {"vibrato square, position kept", {{1, 36, 0, 0}, {0, NO, 4, 0x4F}, {0, NO, 14, 0x46}, {0, NO, 4, 0x4F}},
     {"", "t458", "t458", "t458", "t428", "t428"}},
    {"tremolo sine from the start", {{1, 36, 12, 0x20}, {0, NO, 7, 0x48}, {0, NO, 14, 0x70}, {0, NO, 7, 0x48}},
     {"", "v32", "v44", "v54", "v61", "v64"}},
    {"tremolo sine, position kept", {{1, 36, 12, 0x20}, {0, NO, 7, 0x48}, {0, NO, 14, 0x74}, {0, NO, 7, 0x48}},
     {"", "v61", "v54", "v44", "v32", "v20"}},
    {"tremolo ramp, position kept", {{1, 36, 12, 0x20}, {0, NO, 7, 0x48}, {0, NO, 14, 0x75}, {0, NO, 7, 0x48}},
     {"", "v43", "v39", "v35", "v32", "v28"}},
    {"tremolo square, position kept", {{1, 36, 12, 0x20}, {0, NO, 7, 0x48}, {0, NO, 14, 0x76}, {0, NO, 7, 0x48}},
     {"", "v64", "v64", "v64", "v32", "v32"}},
    {"vibrato square waveform", {{1, 36, 0, 0}, {0, NO, 14, 0x42}, {0, NO, 4, 0x4F}},
     {"", "t428", "t428", "t428", "t428", "t458"}},
    {"tremolo square waveform", {{1, 36, 12, 0x20}, {0, NO, 14, 0x72}, {0, NO, 7, 0x4F}},
     {"", "v32", "v32", "v32", "v32", "v64"}},
    {"coarse panning is sent at once", {{1, 36, 0, 0}, {0, NO, 14, 0x8F}}, {"p240", "", "", "", "", ""}},
    {"coarse panning lasts for later samples", {{1, 36, 0, 0}, {0, NO, 14, 0x8F}, {1, NO, 0, 0}},
     {"v48 p240 s1", "", "", "", "", ""}},
    {"set panning lasts only until the next sample", {{1, 36, 8, 0x10}, {1, NO, 0, 0}},
     {"v48 p64 s1", "", "", "", "", ""}},
    {"retrigger every third tick", {{1, 36, 14, 0x93}},
     {"v48 p64 s1 t428 o0", "", "", "v48 t428 o0", "", ""}},
    {"retrigger every tick", {{1, 36, 14, 0x91}},
     {"v48 p64 s1 t428 o0", "v48 t428 o0", "v48 t428 o0", "v48 t428 o0", "v48 t428 o0", "v48 t428 o0"}},
    {"retrigger without a note does nothing", {{1, 36, 0, 0}, {0, NO, 14, 0x93}}, {"", "", "", "", "", ""}},
    {"note cut at tick 2", {{1, 36, 14, 0xC2}}, {"v48 p64 s1 t428 o0", "", "v0", "", "", ""}},
    {"note cut 0 does nothing", {{1, 36, 14, 0xC0}}, {"v48 p64 s1 t428 o0", "", "", "", "", ""}},
    {"note cut past the row cuts on its last tick", {{1, 36, 14, 0xC9}},
     {"v48 p64 s1 t428 o0", "", "", "", "", "v0"}},
    {"a note without sample after a cut sends no volume", {{1, 36, 14, 0xC2}, {0, 40, 0, 0}},
     {"t339 o0", "", "", "", "", ""}},
    {"note delay 3", {{1, 36, 14, 0xD3}}, {"v48 p64 s1", "", "", "v48 t428 o0", "", ""}},
    {"note delay 9 triggers on the last tick", {{1, 36, 14, 0xD9}}, {"v48 p64 s1", "", "", "", "", "v48 t428 o0"}},
    {"note delay 0 never triggers", {{1, 36, 14, 0xD0}}, {"v48 p64 s1", "", "", "", "", ""}},
    // The tick rules at their edges at speed 6: a parameter of 0, of the last tick (5), of
    // the speed itself (6) and of F.
    {"retrigger 0 never retriggers", {{1, 36, 14, 0x90}}, {"v48 p64 s1 t428 o0", "", "", "", "", ""}},
    {"retrigger 5 retriggers on the last tick", {{1, 36, 14, 0x95}},
     {"v48 p64 s1 t428 o0", "", "", "", "", "v48 t428 o0"}},
    {"retrigger 6 (the speed) only at the row's start", {{1, 36, 14, 0x96}}, {"v48 p64 s1 t428 o0", "", "", "", "", ""}},
    {"retrigger F only at the row's start", {{1, 36, 14, 0x9F}}, {"v48 p64 s1 t428 o0", "", "", "", "", ""}},
    {"note cut 5 cuts on the last tick", {{1, 36, 14, 0xC5}}, {"v48 p64 s1 t428 o0", "", "", "", "", "v0"}},
    {"note cut 6 (the speed) cuts on the last tick", {{1, 36, 14, 0xC6}},
     {"v48 p64 s1 t428 o0", "", "", "", "", "v0"}},
    {"note cut F cuts on the last tick", {{1, 36, 14, 0xCF}}, {"v48 p64 s1 t428 o0", "", "", "", "", "v0"}},
    {"note delay 5 triggers on the last tick", {{1, 36, 14, 0xD5}}, {"v48 p64 s1", "", "", "", "", "v48 t428 o0"}},
    {"note delay 6 (the speed) triggers on the last tick", {{1, 36, 14, 0xD6}},
     {"v48 p64 s1", "", "", "", "", "v48 t428 o0"}},
    {"note delay F triggers on the last tick", {{1, 36, 14, 0xDF}}, {"v48 p64 s1", "", "", "", "", "v48 t428 o0"}},
    {"fine volume up and down", {{1, 36, 14, 0xA7}}, {"v48 p64 s1 t428 o0 v49", "", "", "", "", ""}},
    {"fine volume down", {{1, 36, 14, 0xB7}}, {"v48 p64 s1 t428 o0 v47", "", "", "", "", ""}},
    {"fine volume up stops at 64", {{2, 36, 14, 0xA1}}, {"v64 p64 s2 t453 o0", "", "", "", "", ""}},
    {"fine volume down stops at 0", {{1, 36, 12, 0}, {0, NO, 14, 0xB1}}, {"", "", "", "", "", ""}},
};

TEST(Replayer, EffectCommandsTickByTick) {
  for (const EffectCase& c : effect_cases) {
    SCOPED_TRACE(c.name);
    ModuleBuilder b = base_module();
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      const Cell& cell = c.rows[row];
      b.cell(0, int(row), 0, cell.sample, cell.note, cell.cmd, cell.param);
    }
    music::Music tune;  // a new run for each case
    load(tune, b);
    for (std::size_t t = 0; t < 6 * (c.rows.size() - 1); ++t) music::pt_tick(tune.player, tune.module, tune.driver);
    for (int t = 0; t < 6; ++t) {
      SCOPED_TRACE(t);
      EXPECT_EQ(c.ticks[std::size_t(t)], tick_sends(tune, 0));
    }
  }
}

TEST(Replayer, ChannelsGoToTheirOwnVoices) {
  music::Music tune;
  ModuleBuilder b = base_module();
  b.cell(0, 0, 1, 1, 24).cell(0, 0, 3, 2, 36, 0xC, 0x10);
  load(tune, b);
  music_test::start_recording();
  music::pt_tick(tune.player, tune.module, tune.driver);
  EXPECT_EQ("", music_test::voice_sends(0));
  EXPECT_EQ("v48 p192 s1 t856 o0", music_test::voice_sends(1));
  EXPECT_EQ("", music_test::voice_sends(2));
  EXPECT_EQ("p176 s2 t453 o0 v16", music_test::voice_sends(3));  // finetune -8 row
  EXPECT_EQ(4, music_test::recording.selects);
}

// Row starts, as (order, row), for a number of ticks.
std::vector<std::pair<int, int>> row_starts(music::Music& tune, int ticks) {
  std::vector<std::pair<int, int>> rows;
  for (int t = 0; t < ticks; ++t) {
    music::pt_tick(tune.player, tune.module, tune.driver);
    const music::PtPlayer& p = tune.player;
    if (p.row_started) rows.emplace_back(p.started_order, p.started_row);
  }
  return rows;
}

TEST(Replayer, FirstTickAfterLoadStartsRowZeroOfOrderZero) {
  music::Music tune;
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 1, 36);
  load(tune, b);
  const music::PtPlayer& p = tune.player;
  EXPECT_EQ(-1, p.order);
  EXPECT_EQ(63, p.row);
  EXPECT_EQ("v48 p64 s1 t428 o0", tick_sends(tune, 0));
  EXPECT_EQ(0, p.order);
  EXPECT_EQ(0, p.row);
  EXPECT_EQ(0, p.tick_count);
  music::pt_compute_tick_length(tune.player);
  EXPECT_EQ(882, p.samples_per_tick);
}

TEST(Replayer, RowsLastSpeedTicks) {
  music::Music tune;
  ModuleBuilder b = base_module();
  b.cell(0, 2, 0, 0, NO, 0xF, 3);
  load(tune, b);
  const auto rows = row_starts(tune, 6 + 6 + 3 * 3);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}), rows);
}

TEST(Replayer, PatternDelayHoldsTheRowAndRunsItsTickZeroOnce) {
  music::Music tune;
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 1, 36, 14, 0xE2);
  load(tune, b);
  int triggers = 0;
  int ticks_in_row_0 = 0;
  for (int t = 0; t < 30; ++t) {
    const std::string sends = tick_sends(tune, 0);
    if (tune.player.row != 0) break;
    ++ticks_in_row_0;
    if (sends.find("o0") != std::string::npos) ++triggers;
  }
  EXPECT_EQ(18, ticks_in_row_0);
  EXPECT_EQ(1, triggers);
}

TEST(Replayer, JumpsAndBreaks) {
  struct Case {
    const char* name;
    std::vector<std::array<int, 3>> row10;  // command, parameter on channels 0, 1, ...
    int song_length, restart;
    std::pair<int, int> next;  // (order, row) after row 10 of order 0
  };
  const Case cases[] = {
      {"jump then break on the same row", {{0xB, 5, 0}, {0xD, 0x16, 0}}, 8, 0, {5, 16}},
      {"break with a decimal 1A", {{0xD, 0x1A, 0}}, 8, 0, {1, 20}},
      {"break past row 63 starts the next pattern at its top", {{0xD, 0x70, 0}}, 8, 0, {1, 0}},
      {"jump at the song length restarts", {{0xB, 8, 0}}, 8, 3, {3, 0}},
      {"jump far beyond restarts", {{0xB, 0xFF, 0}}, 8, 2, {2, 0}},
      {"a break on a higher channel wins", {{0xD, 0x05, 0}, {0xD, 0x07, 0}}, 8, 0, {1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleBuilder b = base_module();
    b.song({0, 0, 0, 0, 0, 0, 0, 0}, c.restart, c.song_length);
    for (std::size_t ch = 0; ch < c.row10.size(); ++ch) {
      b.cell(0, 10, int(ch), 0, NO, c.row10[ch][0], c.row10[ch][1]);
    }
    music::Music tune;  // a new run for each case
    load(tune, b);
    const auto rows = row_starts(tune, 12 * 6);
    ASSERT_EQ(12u, rows.size());
    EXPECT_EQ((std::pair<int, int>{0, 10}), rows[10]);
    EXPECT_EQ(c.next, rows[11]);
  }
}

TEST(Replayer, SongContinuesAtRestartAfterTheLastOrder) {
  music::Music tune;
  ModuleBuilder b = base_module();
  b.song({0, 0, 0}, 1);
  b.cell(0, 1, 0, 0, NO, 0xD, 0);  // every pattern is two rows long
  load(tune, b);
  const auto rows = row_starts(tune, 9 * 6);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}, {2, 0}}),
            rows);
}

TEST(Replayer, PatternLoopPlaysItsRowsThreeTimes) {
  music::Music tune;
  ModuleBuilder b = base_module();
  b.cell(0, 8, 0, 0, NO, 14, 0x60).cell(0, 15, 0, 0, NO, 14, 0x62).cell(0, 16, 0, 0, NO, 0xD, 0);
  load(tune, b);
  const auto rows = row_starts(tune, 33 * 6);
  std::vector<int> played;
  for (const auto& [order, row] : rows) {
    if (order == 0) played.push_back(row);
  }
  std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int pass = 0; pass < 3; ++pass) {
    for (int r = 8; r <= 15; ++r) expected.push_back(r);
  }
  expected.push_back(16);
  EXPECT_EQ(expected, played);
}

TEST(Replayer, SpeedZeroRepeatsTheRowsTickZeroForever) {
  music::Music tune;
  ModuleBuilder b = base_module();
  b.cell(0, 1, 0, 1, 36, 0xF, 0);
  load(tune, b);
  row_starts(tune, 6);
  for (int t = 0; t < 20; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ("v48 p64 s1 t428 o0", tick_sends(tune, 0));
    EXPECT_EQ(1, tune.player.row);
  }
}

TEST(Replayer, SpeedAndTempoCommands) {
  struct Case {
    int param, speed, tempo, samples_per_tick;
  };
  for (const Case& c : {Case{1, 1, 125, 882}, Case{31, 31, 125, 882}, Case{32, 6, 32, 3445}, Case{255, 6, 255, 432}}) {
    SCOPED_TRACE(c.param);
    ModuleBuilder b = base_module();
    b.cell(0, 0, 2, 0, NO, 0xF, c.param);
    music::Music tune;  // a new run for each case
    load(tune, b);
    music::pt_tick(tune.player, tune.module, tune.driver);
    music::pt_compute_tick_length(tune.player);
    EXPECT_EQ(c.speed, tune.player.speed);
    EXPECT_EQ(c.tempo, tune.player.tempo);
    EXPECT_EQ(c.samples_per_tick, tune.player.samples_per_tick);
  }
}

TEST(Replayer, ResetFillsRampAndRandomWaveforms) {
  music::Music tune;
  load(tune, base_module());
  common::Rng rng = common::rng_seeded(7);
  music::pt_reset(tune.player, rng);
  const auto& waves = tune.player.waveforms;
  EXPECT_EQ(255, waves[1][0]);
  EXPECT_EQ(247, waves[1][1]);
  EXPECT_EQ(-249, waves[1][63]);
  EXPECT_EQ(0, waves[0][0]);
  EXPECT_EQ(255, waves[0][16]);
  EXPECT_EQ(-97, waves[0][36]);
  EXPECT_EQ(-256, waves[2][63]);
  int distinct_nonzero = 0;
  for (int16_t v : waves[3]) {
    EXPECT_GE(v, -256);
    EXPECT_LE(v, 254);
    distinct_nonzero += v != waves[3][0];
  }
  EXPECT_GT(distinct_nonzero, 32);
}

TEST(Replayer, DefaultPanningsOfAllThirtyTwoChannels) {
  music::Music tune;
  // Sixteenths of the full pan for channels 0..11, then 7, 9, 9, 7 over and over.
  const int pans[32] = {4, 12, 5, 11, 6, 10, 9, 7, 1, 14, 9, 7, 7, 9, 9, 7,
                        7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7, 7, 9, 9, 7};
  ModuleBuilder b("32CH", 32);
  b.sample(1, SampleSpec{1000, 0, 48, 0, 1, {}});
  for (int ch = 0; ch < 32; ++ch) b.cell(0, 0, ch, 1, 36);
  load(tune, b);
  music_test::start_recording();
  music::pt_tick(tune.player, tune.module, tune.driver);
  for (int ch = 0; ch < 32; ++ch) {
    SCOPED_TRACE(ch);
    std::string expected = "v48 p";
    expected += std::to_string(pans[ch] * 16);
    expected += " s1 t428 o0";
    EXPECT_EQ(expected, music_test::voice_sends(ch));
  }
}

// A first song leaves every per-channel field and every global that a load resets away from
// its start value; a second music_load starts the new song from scratch but keeps what
// outlives a song: the channels' pan and glissando fields and the coarse-pan table.
TEST(Replayer, SecondLoadResetsTheSongButKeepsPanningsAndGlissando) {
  music::Music tune;
  ModuleBuilder first = base_module();
  first.cell(0, 0, 0, 1, 36, 14, 0x8F)  // coarse pan: channel 0 pans at 15 from now on
      .cell(0, 0, 1, 1, 40, 8, 0x30)    // the pan field of channel 1
      .cell(0, 0, 2, 1, 44, 14, 0x31)   // glissando on channel 2
      .cell(0, 0, 3, 0, NO, 0xF, 0x40)  // tempo 64
      .cell(0, 1, 0, 0, 48, 3, 0x08)    // tone portamento: target and speed
      .cell(0, 1, 1, 0, NO, 4, 0x37)    // vibrato
      .cell(0, 1, 2, 0, NO, 7, 0x25)    // tremolo
      .cell(0, 1, 3, 0, NO, 14, 0x42)   // square vibrato
      .cell(0, 2, 0, 0, NO, 14, 0x60)   // loop start
      .cell(0, 2, 1, 0, NO, 14, 0x72)   // square tremolo
      .cell(0, 2, 2, 0, NO, 14, 0x53)   // finetune 3
      .cell(0, 2, 3, 0, NO, 0xF, 0x03)  // speed 3
      .cell(0, 3, 0, 0, NO, 14, 0x61)   // loop once
      .cell(0, 3, 1, 0, NO, 14, 0xE3);  // pattern delay
  load(tune, first);
  for (int t = 0; t < 6 + 6 + 3 + 1; ++t) music::pt_tick(tune.player, tune.module, tune.driver);  // up to row 3's tick 0
  const music::PtPlayer& p = tune.player;
  ASSERT_EQ(3, p.started_row);
  ASSERT_EQ(1, p.row);  // the loop goes back: row 2 comes next
  ASSERT_EQ(3, p.speed);
  ASSERT_EQ(64, p.tempo);
  ASSERT_EQ(2, p.vibrato_wave);
  ASSERT_EQ(2, p.tremolo_wave);
  ASSERT_EQ((std::array<int32_t, 6>{1, 48, 36, 214, 8, 1}),
            (std::array<int32_t, 6>{p.chan[0].sample, p.chan[0].volume, p.chan[0].note, p.chan[0].target_period,
                                    p.chan[0].porta_speed, p.chan[0].loop_count}));
  ASSERT_EQ(2, p.chan[0].loop_row);
  ASSERT_NE(0, p.chan[0].period);
  ASSERT_EQ(3, p.chan[1].delay);
  ASSERT_EQ((std::array<int32_t, 2>{7, 3}), (std::array<int32_t, 2>{p.chan[1].vib_depth, p.chan[1].vib_speed}));
  ASSERT_NE(0, p.chan[1].vib_pos);
  ASSERT_EQ((std::array<int32_t, 3>{10, 2, 3}),
            (std::array<int32_t, 3>{p.chan[2].trem_depth, p.chan[2].trem_speed, p.chan[2].finetune}));
  ASSERT_NE(0, p.chan[2].trem_pos);

  ModuleBuilder second = base_module();
  second.cell(0, 0, 0, 1, 36).cell(0, 0, 1, 1, 36).cell(0, 0, 2, 1, 36, 3, 0x10);
  loaded_image = second.build();
  ASSERT_EQ(1, music::music_load(tune, loaded_image.data(), loaded_image.size()));

  EXPECT_EQ(-1, p.order);
  EXPECT_EQ(63, p.row);
  EXPECT_EQ(5, p.tick_count);
  EXPECT_EQ(0, p.break_row);
  EXPECT_EQ(6, p.speed);
  EXPECT_EQ(125, p.tempo);
  EXPECT_EQ(0, p.vibrato_wave);
  EXPECT_EQ(0, p.tremolo_wave);
  for (int ch = 0; ch < 4; ++ch) {
    SCOPED_TRACE(ch);
    const music::PtChannel& c = p.chan[std::size_t(ch)];
    EXPECT_EQ((std::array<int32_t, 16>{}),
              (std::array<int32_t, 16>{c.sample, c.finetune, c.note, c.period, c.target_period, c.porta_speed,
                                       c.volume, c.vib_pos, c.vib_depth, c.vib_speed, c.trem_pos, c.trem_depth,
                                       c.trem_speed, c.loop_row, c.loop_count, c.delay}));
  }
  EXPECT_EQ(64, p.chan[0].pan);    // kept: 4 x 16 from the first song's trigger
  EXPECT_EQ(0x30, p.chan[1].pan);  // kept: set by command 8
  EXPECT_EQ(1, p.chan[2].glissando);
  EXPECT_EQ((std::array<uint8_t, 4>{15, 12, 5, 11}),
            (std::array<uint8_t, 4>{p.default_pan[0], p.default_pan[1], p.default_pan[2], p.default_pan[3]}));

  // The new song begins at row 0 with the coarse pan of channel 0 still in force.
  music_test::start_recording();
  music::pt_tick(tune.player, tune.module, tune.driver);
  EXPECT_EQ(0, p.row);
  EXPECT_EQ("v48 p240 s1 t428 o0", music_test::voice_sends(0));
  EXPECT_EQ("v48 p192 s1 t428 o0", music_test::voice_sends(1));
}

TEST(Replayer, UnboundDriverIsNeverCalled) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 1, 36, 0, 0x47);
  for (const bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "a new music, never bound" : "unbound after play");
    music::Music tune;
    load(tune, b);
    music_test::start_recording();
    music::pt_tick(tune.player, tune.module, tune.driver);
    ASSERT_EQ("v48 p64 s1 t428 o0 t428", music_test::voice_sends(0));  // bound: the row is sent
    music::Music unbound;
    music::Music& played = fresh ? unbound : tune;
    if (fresh) {
      ASSERT_EQ(1, music::music_load(unbound, loaded_image.data(), loaded_image.size()));
    } else {
      tune.driver = music::PtDriverBinding{};
    }
    music_test::start_recording();
    for (int t = 0; t < 12; ++t) music::pt_tick(played.player, played.module, played.driver);
    EXPECT_TRUE(music_test::recording.calls.empty());
    EXPECT_EQ(0, music_test::recording.selects);
    EXPECT_EQ(fresh ? 1 : 2, played.player.row);  // the song went on without it
  }
}

}  // namespace
