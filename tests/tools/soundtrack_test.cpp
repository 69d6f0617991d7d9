// The soundtrack module: its file structure, its song positions against the scene timeline,
// its level through our player with the mixer's sums hook on, and its row timing in a general
// module player.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "mod_writer.h"
#include "music/music.h"
#include "soundtrack_wide.h"
#include "song.h"

#ifdef VK_HAVE_LIBXMP
#include <xmp.h>
#endif

namespace {

// Speed 6 and tempo 125: 6 ticks of 882 frames at 44100 Hz.
constexpr int64_t FRAMES_PER_ROW = 5292;
// -6 dBFS and -1 dBFS of a 16-bit full scale of 32768.
constexpr int64_t PEAK_LOW = 16423;
constexpr int64_t PEAK_HIGH = 29204;
// Positions the scenes wait for, in the order they must be heard.
constexpr int32_t scene_positions[] = {200, 300, 332, 600, 635, 832, 1000, 1100, 1148, 1200, 1340, 1362};

struct ParsedSample {
  int length = 0, finetune = 0, volume = 0, loop_start = 0, loop_length = 0;
  const uint8_t* data = nullptr;
};

struct ParsedCell {
  int sample = 0, period = 0, command = 0, param = 0;
};

struct ParsedModule {
  std::array<ParsedSample, 31> samples{};
  int song_length = 0, restart = 0;
  std::array<uint8_t, 128> orders{};
  std::string tag;
  std::vector<std::array<ParsedCell, 256>> patterns;  // row * 4 + channel
  size_t expected_size = 0;
};

// Reads the file image the way the format lays it out, independently of the writer.
ParsedModule parse(const std::vector<uint8_t>& f) {
  if (f.size() < 1084) throw std::runtime_error("shorter than the header");
  const auto word = [&](size_t at) { return f[at] * 256 + f[at + 1]; };
  ParsedModule m;
  for (size_t s = 0; s < 31; ++s) {
    const size_t h = 20 + 30 * s;
    m.samples[s] = {word(h + 22) * 2, f[h + 24] & 15, f[h + 25], word(h + 26) * 2, word(h + 28) * 2, nullptr};
  }
  m.song_length = f[950];
  m.restart = f[951];
  std::copy_n(f.begin() + 952, 128, m.orders.begin());
  m.tag.assign(f.begin() + 1080, f.begin() + 1084);
  const int highest = *std::max_element(m.orders.begin(), m.orders.end());
  size_t at = 1084;
  for (int p = 0; p <= highest; ++p, at += 1024) {
    if (at + 1024 > f.size()) throw std::runtime_error("patterns past the end");
    std::array<ParsedCell, 256> cells{};
    for (size_t c = 0; c < 256; ++c) {
      const uint8_t* b = f.data() + at + 4 * c;
      cells[c] = {(b[0] & 0xF0) | (b[2] >> 4), (b[0] & 0x0F) * 256 + b[1], b[2] & 0x0F, b[3]};
    }
    m.patterns.push_back(cells);
  }
  for (ParsedSample& s : m.samples) {
    s.data = f.data() + at;
    at += static_cast<size_t>(s.length);
  }
  m.expected_size = at;
  return m;
}

const std::vector<uint8_t>& song() {
  static const std::vector<uint8_t> bytes = compose::soundtrack_bytes();
  return bytes;
}

// Song positions in the order they are played, following position jumps and pattern breaks,
// until the song wraps to its restart or a position repeats.
std::vector<int32_t> walk_rows(const ParsedModule& m) {
  std::vector<int32_t> out;
  std::vector<bool> seen(12800, false);
  int order = 0, row = 0;
  while (order < m.song_length) {
    const int32_t pos = order * 100 + row;
    if (seen[static_cast<size_t>(pos)]) break;
    seen[static_cast<size_t>(pos)] = true;
    out.push_back(pos);
    int next_order = order, next_row = row + 1;
    bool jumped = false;
    for (int ch = 0; ch < 4; ++ch) {
      const ParsedCell& c = m.patterns[m.orders[static_cast<size_t>(order)]][static_cast<size_t>(row * 4 + ch)];
      if (c.command == 0xB) {
        next_order = c.param;
        next_row = jumped ? next_row : 0;
        jumped = true;
      } else if (c.command == 0xD) {
        if (!jumped) next_order = order + 1;
        next_row = (c.param >> 4) * 10 + (c.param & 15);
        jumped = true;
      }
    }
    if (!jumped && next_row > 63) {
      next_order = order + 1;
      next_row = 0;
    }
    order = next_order;
    row = next_row;
  }
  return out;
}

TEST(SoundtrackNotes, NamesGiveClassicPeriods) {
  struct NoteCase { const char* name; uint16_t period; };
  constexpr NoteCase cases[] = {{"C-1", 856}, {"C#1", 808}, {"A-1", 508}, {"C-2", 428},
                                {"D-2", 381}, {"A#2", 240}, {"C-3", 214}, {"B-3", 113}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.period, compose::note(c.name).period());
  }
  for (const char* bad : {"H-2", "C-4", "C-0", "c-2", "C2"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(compose::note(bad), std::invalid_argument);
  }
}

TEST(Soundtrack, SameBytesOnEveryRun) {
  EXPECT_EQ(song(), compose::soundtrack_bytes());
}

TEST(Soundtrack, IsAFourChannelModuleOfFourteenOrders) {
  const ParsedModule m = parse(song());
  EXPECT_EQ("M.K.", m.tag);
  EXPECT_GE(m.song_length, 14);
  EXPECT_LT(m.restart, m.song_length);
  EXPECT_EQ(song().size(), m.expected_size);
}

TEST(Soundtrack, SamplesStayInsideTheLevelsThatCannotWrap) {
  const ParsedModule m = parse(song());
  int used = 0;
  for (size_t s = 0; s < m.samples.size(); ++s) {
    SCOPED_TRACE(s + 1);
    const ParsedSample& smp = m.samples[s];
    EXPECT_LE(smp.volume, 64);
    if (smp.length == 0) continue;
    ++used;
    for (int i = 0; i < smp.length; ++i) ASSERT_NE(-128, static_cast<int8_t>(smp.data[i])) << "byte " << i;
    if (smp.loop_length > 2) {
      EXPECT_LE(smp.loop_start + smp.loop_length, smp.length);
      // Our mixer reads the byte at the loop end; it must continue the loop's wave.
      ASSERT_LT(smp.loop_start + smp.loop_length, smp.length);
      EXPECT_EQ(smp.data[smp.loop_start], smp.data[smp.loop_start + smp.loop_length]);
    } else {
      // A finished one-shot voice rests on its first byte.
      EXPECT_EQ(0, smp.data[0]);
      EXPECT_EQ(0, smp.data[1]);
    }
  }
  EXPECT_GE(used, 8);
}

TEST(Soundtrack, PatternCellsAreValid) {
  const ParsedModule m = parse(song());
  const auto classic = [](int period) {
    constexpr std::array<int, 36> table = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    return std::find(table.begin(), table.end(), period) != table.end();
  };
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    for (size_t i = 0; i < 256; ++i) {
      const ParsedCell& c = m.patterns[p][i];
      SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << i / 4 << " channel " << i % 4);
      ASSERT_LE(c.sample, 31);
      if (c.sample != 0) {
        EXPECT_GT(m.samples[static_cast<size_t>(c.sample - 1)].length, 0);
      }
      if (c.period != 0) {
        EXPECT_TRUE(classic(c.period)) << c.period;
      }
      if (c.command == 0xC) {       // no channel volume above 64
        EXPECT_LE(c.param, 64);
      }
      EXPECT_NE(0x8, c.command);                          // pannings would change the mix gains
      if (c.command == 0xE) {
        const int x = c.param >> 4, y = c.param & 15;
        EXPECT_NE(0x8, x);
        if (x == 0x1 || x == 0x2 || x == 0xA || x == 0xB) {  // same step everywhere
          EXPECT_EQ(1, y);
        }
        if (x == 0xC || x == 0xD || x == 0x9) {
          EXPECT_TRUE(y >= 1 && y <= 5);
        }
        if (x == 0x9) {  // a retrigger needs its note in every player
          EXPECT_NE(0, c.period);
        }
      }
      if (c.command == 0xF) {
        EXPECT_TRUE(c.param == 6 || c.param == 125) << c.param;
      }
      if (c.command == 0x9) {
        EXPECT_NE(0, c.period);
      }
    }
  }
}

TEST(Soundtrack, RowWalkReachesEveryScenePositionInOrder) {
  const std::vector<int32_t> walk = walk_rows(parse(song()));
  size_t last = 0;
  for (int32_t pos : scene_positions) {
    SCOPED_TRACE(pos);
    const auto it = std::find(walk.begin(), walk.end(), pos);
    ASSERT_NE(walk.end(), it);
    const size_t index = static_cast<size_t>(it - walk.begin());
    EXPECT_GE(index, last);
    last = index;
  }
  ASSERT_NE(walk.end(), std::find(walk.begin(), walk.end(), 1363));
  // 1363 starts after 895 rows: 13 patterns and 63 rows.
  EXPECT_EQ(895, std::find(walk.begin(), walk.end(), 1363) - walk.begin());
}

// The song up to the show's end through our player with its sums hook, rendered once for the
// tests below.
const soundtrack_wide::RenderStats& rendered() {
  static const soundtrack_wide::RenderStats stats = [] {
    soundtrack_wide::RenderStats s;
    if (!soundtrack_wide::render(song(), 1362, int64_t{44100} * 130, s)) s.frames = -1;
    return s;
  }();
  return stats;
}

TEST(SoundtrackRender, NeverWrapsAndPeaksBetweenMinusSixAndMinusOneDecibel) {
  const soundtrack_wide::RenderStats& stats = rendered();
  ASSERT_GT(stats.frames, 0);
  EXPECT_EQ(0, stats.wrapped);
  EXPECT_GE(stats.peak, PEAK_LOW);
  EXPECT_LE(stats.peak, PEAK_HIGH);
  // Passing 1362 (the show's end) between 105 and 115 seconds.
  EXPECT_GE(stats.frames, 105 * 44100);
  EXPECT_LE(stats.frames, 115 * 44100);
}

TEST(SoundtrackRender, ScenePositionsAreHeardOnTheirRows) {
  const soundtrack_wide::RenderStats& stats = rendered();
  ASSERT_GT(stats.frames, 0);
  std::map<int32_t, int64_t> heard;
  for (size_t i = 0; i < stats.positions.size(); ++i) heard.emplace(stats.positions[i], stats.position_frames[i]);
  int64_t last = -1;
  for (int32_t pos : scene_positions) {
    SCOPED_TRACE(pos);
    ASSERT_TRUE(heard.contains(pos));
    EXPECT_EQ(music::row_index_of_position(pos) * FRAMES_PER_ROW, heard[pos]);
    EXPECT_GT(heard[pos], last);
    last = heard[pos];
  }
  // 1340, the last picture, is heard at about 104.6 s.
  EXPECT_NEAR(104.6, static_cast<double>(heard[1340]) / 44100.0, 0.1);
}

// The sums hook sees exactly the sums the player writes: every 16-bit output sample is its
// wide sum wrapped, so "no wrap" and the peak above hold for what the show plays.
TEST(SoundtrackRender, TheWideSumsAreThePlayersOwnSums) {
  int64_t samples = 0, mismatches = 0, first_mismatch = -1;
  soundtrack_wide::RenderStats stats;
  ASSERT_TRUE(soundtrack_wide::render(song(), 1362, int64_t{44100} * 130, stats,
                                      [&](std::span<const int16_t> output, std::span<const int64_t> wide) {
                                        for (std::size_t i = 0; i < output.size(); ++i, ++samples) {
                                          const auto wrapped = int16_t(uint16_t(uint64_t(wide[i]) & 0xFFFF));
                                          if (output[i] == wrapped) continue;
                                          if (first_mismatch < 0) first_mismatch = samples;
                                          ++mismatches;
                                        }
                                      }));
  EXPECT_EQ(2 * stats.frames, samples);
  EXPECT_EQ(0, mismatches) << "first at frame " << first_mismatch / 2;
}

TEST(SoundtrackRender, GeneralPlayerKeepsTheSameRowTiming) {
#ifndef VK_HAVE_LIBXMP
  GTEST_SKIP() << "libxmp not found: no general player to compare with";
#else
  xmp_context ctx = xmp_create_context();
  std::vector<uint8_t> copy = song();
  ASSERT_EQ(0, xmp_load_module_from_memory(ctx, copy.data(), static_cast<long>(copy.size())));
  ASSERT_EQ(0, xmp_start_player(ctx, 44100, 0));
  xmp_set_player(ctx, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER);
  std::map<int32_t, int64_t> first_frame;
  int64_t frame = 0;
  xmp_frame_info info{};
  while (frame < int64_t{44100} * 130 && xmp_play_frame(ctx) == 0) {
    xmp_get_frame_info(ctx, &info);
    if (info.loop_count > 0) break;
    first_frame.emplace(info.pos * 100 + info.row, frame);
    frame += info.buffer_size / 4;
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  ASSERT_TRUE(first_frame.contains(1363));
  for (int32_t order = 0; order < 14; ++order) {
    for (int32_t row = 0; row < 64; ++row) {
      const int32_t pos = order * 100 + row;
      SCOPED_TRACE(pos);
      ASSERT_TRUE(first_frame.contains(pos));
      EXPECT_EQ(music::row_index(order, row) * FRAMES_PER_ROW, first_frame[pos]);
    }
  }
#endif
}

}  // namespace
