// The mixer: steps from periods, gains from pan and volume, loops, one-shot ends, positions,
// and the null-buffer advance that fast-forward relies on.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "music/mixer.h"
#include "music/music.h"

namespace {

// At 8287 Hz period 428 steps exactly one sample position per frame (428 x 8287 = 3546836),
// and period 214 exactly two.
constexpr int UNIT_RATE = 8287;
constexpr int ONE_STEP_PERIOD = 428;
constexpr int TWO_STEP_PERIOD = 214;

// Sample data whose byte at each position is its index: a frame's output names the position.
std::vector<int8_t> ramp(int n) {
  std::vector<int8_t> d(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) d[std::size_t(i)] = int8_t(i);
  return d;
}

// Each test's own mixer, reached through its driver table as the player reaches it.
class Mixer : public ::testing::Test {
 protected:
  music::PtMixer state;
  const music::PtDriverBinding mixer = music::pt_mixer_binding(state);

  // A new mixer at `rate`, master volume 64.
  void fresh_mixer(int rate) {
    state = music::PtMixer{};
    mixer.init(rate);
    mixer.set_master_volume(64);
  }

  // Starts voice 0 on sample 1 at position 0 with volume 64 and the given pan.
  void start_voice(int period, int pan = 255) {
    mixer.select_voice(0);
    mixer.set_sample(1);
    mixer.set_volume(64);
    mixer.set_pan(pan);
    mixer.set_period(period);
    mixer.set_position(0);
  }

  // First samples of each frame after mixing n frames at pan 255 (gain 129): byte x 129.
  std::vector<int> first_samples(int frames) {
    std::vector<int16_t> out(std::size_t(frames) * 2, 0);
    music::pt_mix(state, out.data(), frames);
    std::vector<int> bytes;
    for (int i = 0; i < frames; ++i) bytes.push_back(out[std::size_t(2 * i)] / 129);
    return bytes;
  }
};

struct StepCase {
  int period;
  int32_t step;
  uint32_t step_frac;
};
// Worked out with exact fractions: 3546836 / (period x 44100), fraction x 2^24 truncated, x 256.
constexpr StepCase step_cases[] = {
    {428, 0, 3152670u * 256}, {28, 2, 14636395u * 256}, {113, 0, 11941089u * 256},
    {3628, 0, 371924u * 256}, {1, 80, 7165887u * 256},  {0, 0, 0},
};

TEST_F(Mixer, StepFromPeriod) {
  for (const StepCase& c : step_cases) {
    SCOPED_TRACE(c.period);
    fresh_mixer(44100);
    mixer.select_voice(3);
    mixer.set_period(c.period);
    const music::PtVoice& v = state.voices[3];
    EXPECT_EQ(c.step, v.step);
    EXPECT_EQ(c.step_frac, v.step_frac);
    EXPECT_EQ(1, v.step_changed);
  }
}

TEST_F(Mixer, PeriodBelowZeroHoldsTheVoice) {
  fresh_mixer(44100);
  mixer.select_voice(0);
  mixer.set_period(-3);
  EXPECT_EQ(0, state.voices[0].step);
  EXPECT_EQ(0u, state.voices[0].step_frac);
}

struct GainCase {
  int pan;
  int first, second;
};
constexpr GainCase gain_cases[] = {{0, 0, 129}, {64, 32, 97}, {127, 64, 65}, {192, 97, 32}, {255, 129, 0}};

TEST_F(Mixer, GainsAtMasterAndVolume64) {
  for (const GainCase& c : gain_cases) {
    SCOPED_TRACE(c.pan);
    fresh_mixer(UNIT_RATE);
    const std::vector<int8_t> ones(16, 1);
    mixer.define_sample(1, ones.data(), 16, 0, 16, 0);
    start_voice(ONE_STEP_PERIOD, c.pan);
    std::array<int16_t, 2> out{};
    music::pt_mix(state, out.data(), 1);
    EXPECT_EQ(c.first, out[0]);
    EXPECT_EQ(c.second, out[1]);
  }
}

TEST_F(Mixer, FullScaleByteAtGain129Adds16512AndSumsWrap) {
  fresh_mixer(UNIT_RATE);
  const std::vector<int8_t> loud = {-128, -128, 127, 127};
  mixer.define_sample(1, loud.data(), 4, 0, 4, 0);
  mixer.set_voice_count(3);
  for (int voice = 0; voice < 3; ++voice) {
    mixer.select_voice(voice);
    mixer.set_sample(1);
    mixer.set_volume(64);
    mixer.set_pan(255);
    mixer.set_period(ONE_STEP_PERIOD);
    mixer.set_position(voice == 0 ? 0 : 1);
  }
  std::array<int16_t, 2> out{};
  music::pt_mix(state, out.data(), 1);
  // Voice 0 reads -128 (position 1), voices 1 and 2 read 127: -16512 + 2 x 16383 = 16254.
  EXPECT_EQ(16254, out[0]);
  out = {};
  mixer.select_voice(0);
  mixer.set_position(1);
  // The sums hook sees the same frame whole, and moves on past it for the next call.
  std::array<int64_t, 2> wide{};
  state.wide_sums = wide.data();
  music::pt_mix(state, out.data(), 1);
  // Three times 127 x 129 = 49149, past 32767: wraps to 49149 - 65536.
  EXPECT_EQ(49149 - 65536, out[0]);
  EXPECT_EQ(49149, wide[0]);
  EXPECT_EQ(0, wide[1]);  // pan 255: nothing on the second channel
  EXPECT_EQ(wide.data() + 2, state.wide_sums);
  state.wide_sums = nullptr;
}

TEST_F(Mixer, MasterVolumeStopsAt252) {
  for (auto [set, stored] : {std::pair{0, 0}, {64, 64}, {251, 251}, {252, 252}, {300, 252}}) {
    SCOPED_TRACE(set);
    fresh_mixer(44100);
    mixer.set_master_volume(set);
    EXPECT_EQ(stored, state.master_volume);
  }
}

struct LoopCase {
  const char* name;
  int period;
  std::vector<int> expected;  // bytes read, = positions
};

TEST_F(Mixer, LoopedVoiceCyclesFromLoopStartPlusOneToLoopEnd) {
  const LoopCase cases[] = {
      {"step 1", ONE_STEP_PERIOD, {1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 5}},
      // The overshoot past loop_end is dropped at the wrap.
      {"step 2", TWO_STEP_PERIOD, {2, 4, 6, 8, 5, 7, 5, 7, 5}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_mixer(UNIT_RATE);
    const std::vector<int8_t> data = ramp(16);
    mixer.define_sample(1, data.data(), 16, 4, 8, 1);
    start_voice(c.period);
    EXPECT_EQ(c.expected, first_samples(int(c.expected.size())));
  }
}

TEST_F(Mixer, OneShotEndsThenPlaysItsFirstByteAfterTheVolumeReturns) {
  fresh_mixer(UNIT_RATE);
  std::vector<int8_t> data = ramp(4);
  data[0] = 9;
  mixer.define_sample(1, data.data(), 4, 0, 2, 0);
  start_voice(ONE_STEP_PERIOD);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 0, 0}), first_samples(5));
  const music::PtVoice& m = state.mix_voices[0];
  EXPECT_EQ(0, m.volume);
  EXPECT_EQ(0u, m.pos);
  EXPECT_EQ(0, m.step);
  // The next call copies the control volume back; position and step stay 0: data[0] again.
  EXPECT_EQ((std::vector<int>{9, 9, 9}), first_samples(3));
  // A new period alone restarts the sample from position 0.
  mixer.set_period(ONE_STEP_PERIOD);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), first_samples(4));
}

TEST_F(Mixer, PositionAtOrBeyondLengthIsIgnored) {
  fresh_mixer(UNIT_RATE);
  const std::vector<int8_t> data = ramp(16);
  mixer.define_sample(1, data.data(), 16, 0, 2, 0);
  start_voice(ONE_STEP_PERIOD);
  EXPECT_EQ((std::vector<int>{1, 2}), first_samples(2));
  mixer.set_position(16);
  mixer.set_position(1000);
  EXPECT_EQ((std::vector<int>{3, 4}), first_samples(2));
  mixer.set_position(10);
  EXPECT_EQ((std::vector<int>{11, 12}), first_samples(2));
}

TEST_F(Mixer, PositionPastLoopEndPlaysTheRestOnceUntilTheNextSample) {
  fresh_mixer(UNIT_RATE);
  const std::vector<int8_t> data = ramp(16);
  mixer.define_sample(1, data.data(), 16, 4, 8, 1);
  start_voice(ONE_STEP_PERIOD);
  mixer.set_position(12);
  EXPECT_EQ(0, state.voices[0].looped);
  EXPECT_EQ((std::vector<int>{13, 14, 15, 0, 0}), first_samples(5));
  mixer.set_sample(1);
  EXPECT_EQ(1, state.voices[0].looped);
}

TEST_F(Mixer, SetSampleSwitchesDataAtTheRunningPosition) {
  fresh_mixer(UNIT_RATE);
  const std::vector<int8_t> first = ramp(32);
  std::vector<int8_t> second(32);
  for (int i = 0; i < 32; ++i) second[std::size_t(i)] = int8_t(100 - i);
  mixer.define_sample(1, first.data(), 32, 0, 2, 0);
  mixer.define_sample(2, second.data(), 32, 0, 2, 0);
  start_voice(ONE_STEP_PERIOD);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), first_samples(3));
  mixer.set_sample(2);
  EXPECT_EQ((std::vector<int>{96, 95}), first_samples(2));
}

TEST_F(Mixer, SilentOrEmptyVoicesDoNotMove) {
  fresh_mixer(UNIT_RATE);
  const std::vector<int8_t> data = ramp(16);
  mixer.define_sample(1, data.data(), 16, 0, 2, 0);
  start_voice(ONE_STEP_PERIOD);
  mixer.set_volume(0);
  first_samples(5);
  EXPECT_EQ(0u, state.mix_voices[0].pos);
  mixer.set_volume(64);
  EXPECT_EQ((std::vector<int>{1}), first_samples(1));
  mixer.select_voice(1);
  mixer.set_volume(64);
  mixer.set_period(ONE_STEP_PERIOD);  // no sample attached: length 0
  first_samples(5);
  EXPECT_EQ(0u, state.mix_voices[1].pos);
}

TEST_F(Mixer, ControlChangesReachTheMixingVoiceOnlyWhenFlagged) {
  fresh_mixer(UNIT_RATE);
  const std::vector<int8_t> data = ramp(64);
  mixer.define_sample(1, data.data(), 64, 0, 2, 0);
  start_voice(ONE_STEP_PERIOD);
  first_samples(10);
  mixer.set_volume(32);  // follows at once; the running position is kept
  std::array<int16_t, 2> out{};
  music::pt_mix(state, out.data(), 1);
  EXPECT_EQ(11 * ((64 * 255 * 32 >> 7) / 63), out[0]);
  EXPECT_EQ(11u, state.mix_voices[0].pos);
  EXPECT_EQ(0, state.voices[0].pos_changed);
  EXPECT_EQ(0, state.voices[0].step_changed);
}

// Fast-forward must leave every voice exactly where mixing would.
struct AdvanceCase {
  const char* name;
  int period;
  int32_t loop_start, loop_end, looped;
  uint32_t start_pos;
  int frames;
};
constexpr AdvanceCase advance_cases[] = {
    {"one-shot runs out", 113, 0, 2, 0, 0, 5000},
    {"one-shot stays inside", 3628, 0, 2, 0, 100, 700},
    {"long loop", 254, 100, 900, 1, 0, 20000},
    {"tiny loop, big step", 27, 10, 13, 1, 0, 3000},
    {"from past the loop end", 428, 0, 300, 1, 200, 100},
    {"whole-sample loop", 160, -1, 999, 1, 0, 44100},
};

TEST_F(Mixer, NullBufferAdvancesExactlyAsMixing) {
  std::vector<int8_t> data = ramp(1000);
  for (const AdvanceCase& c : advance_cases) {
    SCOPED_TRACE(c.name);
    music::PtVoice mixed{}, skipped{};
    for (int pass = 0; pass < 2; ++pass) {
      fresh_mixer(44100);
      mixer.define_sample(1, data.data(), 1000, c.loop_start, c.loop_end, c.looped);
      start_voice(c.period);
      mixer.set_position(c.start_pos);
      std::vector<int16_t> out(std::size_t(c.frames) * 2, 0);
      // Uneven pieces, as device buffers and tick boundaries cut them.
      for (int done = 0; done < c.frames;) {
        const int n = std::min(c.frames - done, 1 + (done * 7 + 37) % 613);
        music::pt_mix(state, pass == 0 ? out.data() + 2 * done : nullptr, n);
        done += n;
      }
      (pass == 0 ? mixed : skipped) = state.mix_voices[0];
    }
    EXPECT_EQ(mixed.pos, skipped.pos);
    EXPECT_EQ(mixed.frac, skipped.frac);
    EXPECT_EQ(mixed.volume, skipped.volume);
    EXPECT_EQ(mixed.step, skipped.step);
  }
}

// The per-frame rule written out plainly, against the mixer's runs between bounds.
TEST_F(Mixer, RunsAgreeWithTheFrameByFrameRule) {
  std::vector<int8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = int8_t((i * 37 + 11) % 251 - 125);
  for (const AdvanceCase& c : advance_cases) {
    SCOPED_TRACE(c.name);
    fresh_mixer(44100);
    mixer.define_sample(1, data.data(), 1000, c.loop_start, c.loop_end, c.looped);
    start_voice(c.period, 200);
    mixer.set_position(c.start_pos);
    std::vector<int16_t> out(std::size_t(c.frames) * 2, 0);
    music::pt_mix(state, out.data(), c.frames);

    music::PtVoice v = state.voices[0];
    const int32_t g1 = ((64 * 200 * 64) >> 7) / 63, g2 = ((64 * 55 * 64) >> 7) / 63;
    std::vector<int16_t> expect(out.size(), 0);
    for (int f = 0; f < c.frames; ++f) {
      music::pt_voice_advance(v);
      int32_t s = 0;
      if (v.looped != 0) {
        if (v.pos > uint32_t(v.loop_end)) v.pos = uint32_t(v.loop_start + 1);
        s = data[v.pos];
      } else if (v.pos >= uint32_t(v.length)) {
        break;
      } else {
        s = data[v.pos];
      }
      expect[std::size_t(2 * f)] = int16_t(s * g1);
      expect[std::size_t(2 * f + 1)] = int16_t(s * g2);
    }
    EXPECT_EQ(expect, out);
  }
}

TEST_F(Mixer, UnknownSampleNumbersAttachNothing) {
  fresh_mixer(UNIT_RATE);
  mixer.select_voice(0);
  for (int n : {0, 32, -1, 255}) {
    SCOPED_TRACE(n);
    mixer.set_sample(n);
    EXPECT_EQ(0, state.voices[0].length);
    EXPECT_EQ(nullptr, state.voices[0].data);
  }
}

}  // namespace
