// The music clock and the mixing step: run stamping, row times, frame sync, fast-forward, and
// the silent paths (no driver, rejected module).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "module_builder.h"
#include "music/driver.h"
#include "music/mixer.h"
#include "music/music.h"
#include "music/replayer.h"
#include "recording_driver.h"

namespace {

using music_test::ModuleBuilder;
using music_test::NO_NOTE;
using music_test::SampleSpec;

std::vector<uint8_t> image;

ModuleBuilder tone_module() {
  ModuleBuilder b;
  std::vector<int8_t> wave(64);
  for (int i = 0; i < 64; ++i) wave[std::size_t(i)] = int8_t(i < 32 ? 60 : -60);
  b.sample(1, SampleSpec{32, 0, 64, 0, 32, wave});
  b.cell(0, 0, 0, 1, 36).cell(0, 0, 1, 1, 40);
  return b;
}

void open_and_load(music::Music& tune, const ModuleBuilder& b) {
  image = b.build();
  ASSERT_EQ(1, music::music_start_alone(tune, 44100, image.data(), image.size()));
}

TEST(MusicClock, DeviceSizedRequestsSplitAtTickBoundaries) {
  music::Music tune;
  open_and_load(tune, tone_module());
  tune.driver = music::PtDriverBinding{&music_test::recording_driver, nullptr};  // counts ticks: 4 voice selects each
  music_test::start_recording();
  std::vector<uint8_t> buffer(1024);
  const int32_t call_ms[] = {1000, 1006, 1012, 1017};
  const int ticks_after[] = {1, 1, 1, 2};
  const int64_t frames_after[] = {256, 512, 768, 1024};
  for (int call = 0; call < 4; ++call) {
    SCOPED_TRACE(call);
    music::music_mix_at(tune, buffer.data(), 1024, call_ms[call]);
    EXPECT_EQ(ticks_after[call] * 4, music_test::recording.selects);
    EXPECT_EQ(frames_after[call], music::music_frames_mixed(tune));
  }
  // The first call ran the first tick after stamping order -1 (ignored); row 0 is stamped by
  // the second call: 1006 + (256 x 1000 - 4096000) / 44100 = 1006 - 87.07..., truncated.
  common::VirtualClock clock(0);
  EXPECT_EQ(1006 - 87, music::row_start_time(tune, clock, 0));
  EXPECT_EQ(music::ROW_TIME_UNSET, music::row_start_time(tune, clock, 1));
  EXPECT_EQ(0, clock.lock_depth());
}

TEST(MusicClock, PatternBreakStampsTheSkippedPositionsWithOneTime) {
  music::Music tune;
  ModuleBuilder b = tone_module();
  b.song({0, 0, 1, 0, 0});
  b.cell(0, 0, 3, 0, NO_NOTE, 0xF, 1);  // speed 1: a row per tick
  b.cell(1, 10, 2, 0, NO_NOTE, 0xD, 0x16);
  open_and_load(tune, b);
  std::vector<uint8_t> buffer(1024);
  int32_t now = 5000;
  common::VirtualClock clock(0);
  for (int call = 0; call < 700; ++call, now += 6) music::music_mix_at(tune, buffer.data(), 1024, now);
  const int32_t before = music::row_start_time(tune, clock, 210);  // order 2 row 10
  const int32_t broken = music::row_start_time(tune, clock, 316);  // order 3 row 16
  ASSERT_NE(music::ROW_TIME_UNSET, broken);
  EXPECT_LT(before, broken);
  for (int position : {211, 230, 263, 300, 315}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(broken, music::row_start_time(tune, clock, position));
  }
  EXPECT_GT(music::row_start_time(tune, clock, 317), broken);

  clock.set(uint32_t(broken));
  EXPECT_EQ(210, music::music_frame_sync(tune, clock));
  clock.set(uint32_t(broken + 1));
  EXPECT_EQ(316, music::music_frame_sync(tune, clock));
  EXPECT_EQ(316, music::song_position(tune));
}

TEST(MusicClock, RecordRowTimeWritesEachEntryOnce) {
  music::Music tune;
  common::VirtualClock clock;
  music::record_row_time(tune.clock, -1, 63, 5);    // before the first row: ignored
  music::record_row_time(tune.clock, 0, 64, 5);     // no row 64: ignored
  music::record_row_time(tune.clock, 129, 0, 5);    // no order 129: ignored
  EXPECT_EQ(music::ROW_TIME_UNSET, music::row_start_time(tune, clock, 0));
  music::record_row_time(tune.clock, 0, 2, 100);
  music::record_row_time(tune.clock, 1, 0, 200);
  music::record_row_time(tune.clock, 0, 5, 300);    // gone back: not stamped
  music::record_row_time(tune.clock, 13, 40, 400);
  EXPECT_EQ(100, music::row_start_time(tune, clock, 0));
  EXPECT_EQ(100, music::row_start_time(tune, clock, 2));
  EXPECT_EQ(200, music::row_start_time(tune, clock, 3));
  EXPECT_EQ(200, music::row_start_time(tune, clock, 100));
  EXPECT_EQ(400, music::row_start_time(tune, clock, 1340));  // entry 13 x 64 + 40 = 872
  EXPECT_EQ(music::ROW_TIME_UNSET, music::row_start_time(tune, clock, 1341));
  EXPECT_EQ(music::ROW_TIME_UNSET, music::row_start_time(tune, clock, 99999));
}

TEST(MusicClock, FrameSyncFollowsTheStampsAndNeverGoesBack) {
  music::Music tune;
  common::VirtualClock clock(50);
  EXPECT_EQ(-1, music::song_position(tune));
  EXPECT_EQ(0, music::music_frame_sync(tune, clock));
  music::record_row_time(tune.clock, 0, 0, 100);
  music::record_row_time(tune.clock, 0, 1, 220);
  music::record_row_time(tune.clock, 2, 3, 340);
  struct Step {
    uint32_t now;
    int32_t position;
  };
  for (const Step& s : {Step{100, 0}, Step{101, 0}, Step{221, 1}, Step{341, 203}, Step{150, 203},
                        Step{100000000, 203}}) {
    SCOPED_TRACE(s.now);
    clock.set(s.now);
    EXPECT_EQ(s.position, music::music_frame_sync(tune, clock));
    EXPECT_EQ(0, clock.lock_depth());
  }
}

TEST(MusicClock, FastForwardIsAQuarterSecondOfMusicWithNoOutput) {
  music::Music tune;
  open_and_load(tune, tone_module());
  music::music_mix_at(tune, nullptr, 44100, 0);
  const music::PtPlayer& p = tune.player;
  EXPECT_EQ(11025, music::music_frames_mixed(tune));
  // Ticks begin at frames 0, 882, ... 10584: 13 ticks, the 13th starting row 2.
  EXPECT_EQ(2, p.row);
  EXPECT_EQ(0, p.tick_count);
  const music::PtVoice skipped = tune.mixer.mix_voices[0];

  music::Music mixed;
  open_and_load(mixed, tone_module());
  std::vector<uint8_t> buffer(44100, 0);
  music::music_mix_at(mixed, buffer.data(), 44100, 0);
  EXPECT_EQ(skipped.pos, mixed.mixer.mix_voices[0].pos);
  EXPECT_EQ(skipped.frac, mixed.mixer.mix_voices[0].frac);
  bool sound = false;
  for (uint8_t byte : buffer) sound = sound || byte != 0;
  EXPECT_TRUE(sound);
}

// First output frame of every row start, first play only, as (order, row) -> frame.
void note_first_frame(const music::RowStart& start, void* context) {
  auto& frames = *static_cast<std::map<std::pair<int, int>, int64_t>*>(context);
  frames.emplace(std::make_pair(start.order, start.row), start.frame);
}

// The device's 256-frame requests at the times a virtual clock would make them, from frame
// `from` to `until` of a song whose frame 0 was asked for at `base_ms`.
void mix_requests(music::Music& tune, int64_t from, int64_t until, int32_t base_ms = 0) {
  std::vector<uint8_t> buffer(1024);
  for (int64_t f = from; f < until; f += 256)
    music::music_mix_at(tune, buffer.data(), 1024, base_ms + int32_t(f * 1000 / 44100));
}

// A tempo set on a row's tick 0 already sets that tick's length: a first request that ends
// inside tick 0 at the new length tells a late tempo from a timely one.
TEST(MusicClock, TempoSetOnTickZeroSetsThatTicksLength) {
  struct Case {
    int tempo;
    int first_request;    // frames
    int ticks_after;      // tick_count once it is mixed
    int64_t row1_frame;   // 6 ticks of the new length
  };
  const Case cases[] = {
      {32, 1000, 0, 6 * 3445},  // a tick of 3445 frames: still tick 0 (at 882 frames it would be tick 1)
      {255, 800, 1, 6 * 432},   // a tick of 432 frames: tick 1 has begun (at 882 it would not)
      {125, 800, 0, 6 * 882},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    ModuleBuilder b = tone_module();
    b.cell(0, 0, 2, 0, NO_NOTE, 0xF, c.tempo);
    music::Music tune;  // a new run for each case
    open_and_load(tune, b);
    std::map<std::pair<int, int>, int64_t> first_frames;
    music::music_set_row_observer(tune, note_first_frame, &first_frames);
    std::vector<uint8_t> buffer(std::size_t(c.first_request) * 4, 0);
    music::music_mix_at(tune, buffer.data(), int(buffer.size()), 0);
    EXPECT_EQ(c.ticks_after, tune.player.tick_count);
    mix_requests(tune, c.first_request, 8 * 3445);
    music::music_set_row_observer(tune, nullptr, nullptr);
    ASSERT_EQ(1u, first_frames.count({0, 1}));
    EXPECT_EQ(c.row1_frame, (first_frames[{0, 1}]));
  }
}

// A row is stamped by the first run of frames after the tick that starts it: in 256-frame
// requests, the request after the one holding the row's first frame F, whose own first
// frame B is the next multiple of 256 above F. That request's call time is B / 44.1 ms
// (truncated) and its stamp lies (256 - 4096) / 44.1 = -87 ms (truncated) from it.
int32_t stamp_of_row_starting_at(int64_t first_frame) {
  const int64_t b = (first_frame / 256 + 1) * 256;
  return int32_t(b * 1000 / 44100) - 87;
}

// The rows that move the song backward are stamped like any other when first heard: the end
// row of a pattern loop (rows 8..15 played three times), and a row whose position jump goes
// back to an order already played; nothing played again is stamped again, and the position
// heard stays at the jumping row.
TEST(MusicClock, LoopEndAndBackwardJumpRowsAreStampedWhenFirstHeard) {
  music::Music tune;
  ModuleBuilder b = tone_module();
  b.song({0, 1});
  b.cell(0, 8, 2, 0, NO_NOTE, 14, 0x60).cell(0, 15, 2, 0, NO_NOTE, 14, 0x62).cell(0, 16, 2, 0, NO_NOTE, 0xD, 0);
  b.cell(1, 10, 2, 0, NO_NOTE, 0xB, 0);  // back to order 0
  open_and_load(tune, b);
  std::map<std::pair<int, int>, int64_t> first_frames;
  music::music_set_row_observer(tune, note_first_frame, &first_frames);
  constexpr int64_t ROW = 6 * 882;
  mix_requests(tune, 0, (8 + 3 * 8 + 1 + 11 + 20) * ROW);  // on past the jump, well into order 0 again
  music::music_set_row_observer(tune, nullptr, nullptr);

  common::VirtualClock clock(0);
  ASSERT_EQ(15 * ROW, (first_frames[{0, 15}]));
  ASSERT_EQ((8 + 3 * 8) * ROW, (first_frames[{0, 16}]));
  ASSERT_EQ((8 + 3 * 8 + 1 + 10) * ROW, (first_frames[{1, 10}]));
  for (const auto& [order, row] : {std::pair{0, 8}, {0, 14}, {0, 15}, {0, 16}, {1, 0}, {1, 9}, {1, 10}}) {
    SCOPED_TRACE(::testing::Message() << order << ":" << row);
    EXPECT_EQ(stamp_of_row_starting_at(first_frames[{order, row}]), music::row_start_time(tune, clock, order * 100 + row));
  }
  EXPECT_EQ(music::ROW_TIME_UNSET, music::row_start_time(tune, clock, 111));
  clock.set(100000);
  EXPECT_EQ(110, music::music_frame_sync(tune, clock));
}

// What a second music_load keeps and clears: the stamps of the first song stay (positions
// already passed are never stamped again), the voices go silent, the frame count starts
// again, and the new song's first tick comes with the next request's first frame.
TEST(MusicClock, SecondLoadKeepsTheStampsAndStartsTheNewSongWithTheNextRequest) {
  music::Music tune;
  open_and_load(tune, tone_module());
  mix_requests(tune, 0, 5 * 6 * 882 + 100);
  common::VirtualClock clock(0);
  std::vector<int32_t> stamps;
  for (int position = 0; position < 6; ++position) stamps.push_back(music::row_start_time(tune, clock, position));
  ASSERT_NE(music::ROW_TIME_UNSET, stamps[4]);
  ASSERT_EQ(music::ROW_TIME_UNSET, stamps[5]);
  const int64_t mixed_before = music::music_frames_mixed(tune);
  ASSERT_GT(mixed_before, 0);

  ModuleBuilder quiet;  // no notes at all
  quiet.sample(1, SampleSpec{32, 0, 64, 0, 32, std::vector<int8_t>(64, 50)});
  std::vector<uint8_t> second = quiet.build();
  ASSERT_EQ(1, music::music_load(tune, second.data(), second.size()));
  EXPECT_EQ(0, music::music_frames_mixed(tune));
  std::vector<uint8_t> buffer(1024, 0);
  music::music_mix_at(tune, buffer.data(), 1024, 2000);
  EXPECT_EQ(std::vector<uint8_t>(1024, 0), buffer);  // the first song's voices are gone
  const music::PtPlayer& p = tune.player;
  EXPECT_EQ((std::array<int32_t, 3>{0, 0, 0}), (std::array<int32_t, 3>{p.order, p.row, p.tick_count}));
  EXPECT_EQ(256, music::music_frames_mixed(tune));
  mix_requests(tune, 256, 7 * 6 * 882, 2000);
  for (int position = 0; position < 5; ++position) {
    SCOPED_TRACE(position);
    EXPECT_EQ(stamps[std::size_t(position)], music::row_start_time(tune, clock, position));
  }
  // Row 5 is first heard in the new song, whose frame 0 was asked for at 2000 ms.
  EXPECT_EQ(2000 + stamp_of_row_starting_at(5 * 6 * 882), music::row_start_time(tune, clock, 5));
}

TEST(MusicClock, WithoutADriverEverythingStaysSilentAtPositionZero) {
  music::Music tune;
  image = tone_module().build();
  music::music_load(tune, image.data(), image.size());
  music::music_start_core(tune);
  std::vector<uint8_t> buffer(1024, 0);
  for (int call = 0; call < 100; ++call) music::music_mix_at(tune, buffer.data(), 1024, call * 6);
  music::music_mix_at(tune, nullptr, 44100, 700);
  EXPECT_EQ(std::vector<uint8_t>(1024, 0), buffer);
  EXPECT_EQ(0, music::music_frames_mixed(tune));
  common::VirtualClock clock(1000000);
  EXPECT_EQ(0, music::music_frame_sync(tune, clock));
  EXPECT_EQ(music::ROW_TIME_UNSET, music::row_start_time(tune, clock, 0));
}

TEST(MusicClock, RejectedModuleStaysSilentAtPositionZero) {
  for (bool earlier_song : {false, true}) {
    SCOPED_TRACE(earlier_song);
    music::Music tune;
    if (earlier_song) {
      open_and_load(tune, tone_module());
      std::vector<uint8_t> warmup(1024, 0);
      music::music_mix_at(tune, warmup.data(), 1024, 0);
      music::reset_row_times(tune.clock);
    } else {
      music::music_open_virtual(tune, 44100);
    }
    std::vector<uint8_t> bad = ModuleBuilder("ABCD").build();
    EXPECT_EQ(0, music::music_load(tune, bad.data(), bad.size()));
    music::music_start_core(tune);
    std::vector<uint8_t> buffer(1024, 0);
    for (int call = 0; call < 50; ++call) music::music_mix_at(tune, buffer.data(), 1024, call * 6);
    music::music_mix_at(tune, nullptr, 44100, 400);
    EXPECT_EQ(std::vector<uint8_t>(1024, 0), buffer);
    common::VirtualClock clock(100000);
    EXPECT_EQ(0, music::music_frame_sync(tune, clock));
  }
}

TEST(MusicClock, CheckingAModuleLeavesItsImageAndTheOpenMusicUntouched) {
  music::Music tune;
  music::music_open_virtual(tune, 44100);
  const music::PtDriver* bound = tune.driver.ops;
  const std::vector<uint8_t> good = tone_module().build();
  struct Case {
    std::vector<uint8_t> bytes;
    const char* reason;  // nullptr: playable
  };
  const Case cases[] = {
      {good, nullptr},
      {std::vector<uint8_t>(good.begin(), good.begin() + 10), "pt_takemod error: file too short!"},
      {ModuleBuilder("ABCD").build(), "pt_takemod error: unknown module type!"},
      {std::vector<uint8_t>(good.begin(), good.begin() + 1084), "pt_takemod error: patterns cut short!"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> before = c.bytes;
    const char* reason = music::music_check_module(c.bytes.data(), c.bytes.size());
    if (c.reason) EXPECT_STREQ(c.reason, reason);
    else EXPECT_EQ(nullptr, reason) << reason;
    EXPECT_EQ(before, c.bytes);  // the loader unpacks patterns in place: only in its copy
    EXPECT_EQ(bound, tune.driver.ops);
  }
  // The checked image still loads and plays afterwards.
  image = good;
  ASSERT_EQ(1, music::music_load(tune, image.data(), image.size()));
  music::music_start_core(tune);
  std::vector<uint8_t> buffer(1024, 0);
  music::music_mix_at(tune, buffer.data(), 1024, 0);
  EXPECT_NE(std::vector<uint8_t>(1024, 0), buffer);
}

TEST(MusicClock, SilentDeviceAsksForEachBufferWhenItIsDue) {
  music::Music tune;
  open_and_load(tune, tone_module());
  common::VirtualClock clock(5000);
  music::music_start_silent(tune, 5000, 256);
  ASSERT_TRUE(music::music_silent(tune));
  // Frames run at the pace of the clock, whatever the frame rate that reads it: buffer k
  // is due at 5000 + k * 256000 / 44100 ms, and every buffer due by a sync is mixed by it.
  struct Step {
    uint32_t advance_ms;
    int64_t buffers;  // due by then, counted from the first
  };
  const Step steps[] = {{0, 1}, {5, 2}, {1, 2}, {16, 4}, {1000, 177}, {3, 177}, {4, 178}};
  for (const Step& step : steps) {
    clock.advance(step.advance_ms);
    music::music_frame_sync(tune, clock);
    EXPECT_EQ(step.buffers * 256, music::music_frames_mixed(tune)) << "at " << clock.ticks_ms();
  }
  // The song moves on in real time: row 1 (6 ticks of 20 ms) is heard at 120 ms plus the
  // stamps' lead, so by 1.2 s of clock position 0 is long gone.
  EXPECT_GT(music::song_position(tune), 0);
  EXPECT_LT(music::row_start_time(tune, clock, 1), int32_t(5000 + 120));
}

TEST(MusicClock, SilentDeviceDoesNotMakeUpAStallOfMoreThanASecond) {
  music::Music tune;
  open_and_load(tune, tone_module());
  common::VirtualClock clock(0);
  music::music_start_silent(tune, 0, 256);
  music::music_frame_sync(tune, clock);
  clock.advance(60000);  // a stopped process
  music::music_frame_sync(tune, clock);
  const int64_t after_stall = music::music_frames_mixed(tune);
  EXPECT_EQ(2 * 256, after_stall);  // the first buffer, then the first after the stall
  // From then on the buffers are due at the device's pace again, counted from the resumption.
  clock.advance(57);
  music::music_frame_sync(tune, clock);
  EXPECT_EQ(after_stall + 9 * 256, music::music_frames_mixed(tune));
}

TEST(MusicClock, OpenSetsMasterVolume64AndBindsTheMixer) {
  music::Music tune;
  EXPECT_EQ(nullptr, tune.driver.ops);
  EXPECT_EQ(63, tune.mixer.master_volume);
  EXPECT_EQ(1, music::music_open_virtual(tune, 44100));
  EXPECT_EQ(&music::pt_mixer_driver, tune.driver.ops);
  EXPECT_EQ(64, tune.mixer.master_volume);
  EXPECT_EQ(44100, tune.mixer.mix_rate);
}

}  // namespace

namespace {

// Positions and row indexes, worked out by hand: order 13 row 62 is 13 * 64 + 62 = 894.
TEST(SongPositions, PositionsAndRowIndexesConvertBothWays) {
  struct Case {
    int32_t position, index;
  };
  constexpr Case cases[] = {{0, 0}, {63, 63}, {100, 64}, {163, 127}, {1000, 640}, {1362, 894}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(c.index, music::row_index_of_position(c.position));
    EXPECT_EQ(c.position, music::position_of_row_index(c.index));
  }
  EXPECT_EQ(894, music::row_index(13, 62));
  EXPECT_EQ(62, music::row_of_position(1362));
}

// Buffer k of 256 frames at 44100 Hz is due at 256000 k / 44100 ms, truncated; other sizes
// and rates keep the same rule.
TEST(BufferSchedule, BufferKIsDueWhenItsFirstFrameIs) {
  struct Case {
    int frames, rate;
    uint64_t k, ms;
  };
  constexpr Case cases[] = {
      {256, 44100, 0, 0},     {256, 44100, 1, 5},       {256, 44100, 2, 11},
      {256, 44100, 172, 998}, {256, 44100, 173, 1004},  {1024, 48000, 3, 64},
      {256, 44100, uint64_t(1) << 32, 24932236457},  // no overflow after days of buffers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frames << " @ " << c.rate << " k " << c.k);
    EXPECT_EQ(c.ms, (music::BufferSchedule{c.frames, c.rate}.due_ms(c.k)));
  }
}

}  // namespace
