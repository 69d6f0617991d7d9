// The timed overlays on a virtual clock: dormant, dissolving in, shown, dissolving out,
// finished; timers per entry; the row draws; clipping of rectangles past the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "common/frame.h"
#include "common/picture.h"
#include "common/rng.h"
#include "fx2d/overlays.h"

namespace {

using common::FRAME_PIXELS;
using common::FRAME_WIDTH;
using fx2d::OverlayEntry;

// A converted 320 x 240 picture as start-up leaves it: a 307,200-byte buffer whose front
// half holds RGB565 pixels.
common::Picture make_picture(uint16_t (*pixel)(int x, int y), int32_t height = 240) {
  common::Picture p;
  p.format = common::FORMAT_RGBA;
  p.bit_depth = 8;
  p.width = 320;
  p.height = height;
  p.pixel_bytes = std::size_t(320) * std::size_t(height) * 4;
  p.storage = std::make_unique<uint8_t[]>(p.pixel_bytes);
  p.pixels = p.storage.get();
  auto* out = reinterpret_cast<uint16_t*>(p.pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 320; ++x) out[y * 320 + x] = pixel(x, y);
  }
  return p;
}

// Every row its own opaque colour, so a drawn row can be recognised.
uint16_t row_colour(int, int y) { return uint16_t(((y + 1) << 6) | common::PIXEL_OPAQUE); }

OverlayEntry entry(const common::Picture* picture, int32_t start_pos, int32_t fade_in_ms, int32_t end_pos,
                   int32_t fade_out_ms, int32_t x0 = 0, int32_t y0 = 0, int32_t x1 = 319, int32_t y1 = 239) {
  return OverlayEntry{start_pos, fade_in_ms, 0, end_pos, fade_out_ms, 0, picture, x0, y0, x1, y1};
}

constexpr OverlayEntry TERMINATOR{0, 0, 0, 0, 0, 0, nullptr, 0, 0, 319, 239};

// Rows of the frame whose first column shows the picture's row.
int drawn_rows(const std::vector<uint16_t>& frame, const common::Picture& picture, int column = 0) {
  int n = 0;
  for (int y = 0; y < 240; ++y) n += frame[y * FRAME_WIDTH + column] == picture.rgb565()[y * 320 + column];
  return n;
}

// The value the generator gives after `draws` draws from seed `seed`.
int32_t rng_after(uint32_t seed, int draws) {
  common::Rng rng = common::rng_seeded(seed);
  for (int i = 0; i < draws; ++i) common::rng_next(rng);
  return common::rng_next(rng);
}

class Overlays : public testing::Test {
 protected:
  void draw(int32_t position) {
    fx2d::draw_overlays(common::as_frame(frame.data()), schedule.data(), timers, position, clock.ticks_ms(), rng);
  }
  void clear() { frame.assign(FRAME_PIXELS, 0); }

  static constexpr uint32_t SEED = 7;
  common::Picture picture = make_picture(row_colour);
  std::vector<uint16_t> frame = std::vector<uint16_t>(FRAME_PIXELS, 0);
  std::vector<OverlayEntry> schedule;
  fx2d::OverlayTimers timers;  // a fresh run's: the first dt counts from 0
  common::VirtualClock clock;
  common::Rng rng = common::rng_seeded(SEED);
};

TEST_F(Overlays, BelowEveryStartNothingHappens) {
  schedule = {entry(&picture, 100, 200, 148, 1500), entry(&picture, 200, 200, 248, 1500), TERMINATOR};
  clock.set(5000);
  draw(99);
  EXPECT_EQ(0, drawn_rows(frame, picture));
  EXPECT_EQ(0, schedule[0].shown_ms);
  EXPECT_EQ(0, schedule[1].shown_ms);
  const int32_t next = common::rng_next(rng);
  EXPECT_EQ(rng_after(SEED, 0), next);  // no row was even considered
}

TEST_F(Overlays, FirstActiveFrameSkipsNearlyEveryRow) {
  schedule = {entry(&picture, 100, 200, 148, 1500), TERMINATOR};
  clock.set(20);  // dt 20 ms since the timer started: each row kept with chance 20 / 200
  draw(100);
  EXPECT_EQ(20, schedule[0].shown_ms);
  EXPECT_EQ(0, schedule[0].fading_ms);
  const int rows = drawn_rows(frame, picture);
  EXPECT_GT(rows, 5);
  EXPECT_LT(rows, 60);
}

TEST_F(Overlays, DissolveInGrowsToTheWholePicture) {
  schedule = {entry(&picture, 100, 1000, 148, 1500), TERMINATOR};
  std::vector<int> rows;
  for (uint32_t t = 250; t <= 1000; t += 250) {
    clock.set(t);
    clear();
    draw(110);
    rows.push_back(drawn_rows(frame, picture));
  }
  // Chances 25 %, 50 %, 75 %, then all rows.
  EXPECT_GT(rows[0], 30);
  EXPECT_LT(rows[0], 90);
  EXPECT_GT(rows[1], 90);
  EXPECT_LT(rows[1], 150);
  EXPECT_GT(rows[2], 150);
  EXPECT_LT(rows[2], 210);
  EXPECT_EQ(240, rows[3]);
}

// Once shown_ms reaches fade_in_ms no number is drawn for the dissolve-in; before end_pos
// the dissolve-out test still draws one per row but never skips it.
TEST_F(Overlays, FullyShownDrawsEveryRowWithOneDrawPerRow) {
  schedule = {entry(&picture, 100, 200, 148, 1500, 0, 10, 319, 29), TERMINATOR};
  clock.set(200);
  draw(120);
  const int32_t next = common::rng_next(rng);
  EXPECT_EQ(rng_after(SEED, 20), next);
  for (int y = 0; y < 240; ++y) {
    SCOPED_TRACE(y);
    const bool inside = y >= 10 && y <= 29;
    EXPECT_EQ(inside ? picture.rgb565()[y * 320 + 5] : 0, frame[y * FRAME_WIDTH + 5]);
  }
}

TEST_F(Overlays, DissolveOutFadesAboutHalfwayAtHalfTime) {
  schedule = {entry(&picture, 100, 200, 148, 1500), TERMINATOR};
  clock.set(1000);
  draw(140);  // fully shown
  EXPECT_EQ(240, drawn_rows(frame, picture));
  clock.set(1750);
  clear();
  draw(148);  // 750 of 1500 ms faded: each row kept with chance about one half
  EXPECT_EQ(750, schedule[0].fading_ms);
  const int rows = drawn_rows(frame, picture);
  EXPECT_GT(rows, 80);
  EXPECT_LT(rows, 160);
  clock.set(3250);
  clear();
  draw(160);  // 2250 ms faded: finished
  EXPECT_EQ(0, drawn_rows(frame, picture));
}

TEST_F(Overlays, FadeOutOfOneVanishesAtEndPositionOnceTimePasses) {
  schedule = {entry(&picture, 260, 500, 300, 1), TERMINATOR};
  clock.set(1000);
  draw(280);
  EXPECT_EQ(240, drawn_rows(frame, picture));
  // dt = 0 at end_pos: fading_ms stays 0 and q is always 0, so the picture is still whole.
  clear();
  draw(300);
  EXPECT_EQ(0, schedule[0].fading_ms);
  EXPECT_EQ(240, drawn_rows(frame, picture));
  // The first frame at end_pos with dt >= 1 ms finishes it before any row is drawn.
  clock.advance(1);
  clear();
  draw(300);
  EXPECT_EQ(1, schedule[0].fading_ms);
  EXPECT_EQ(0, drawn_rows(frame, picture));
}

TEST_F(Overlays, TwoEntriesOfOnePictureKeepTheirOwnTimers) {
  schedule = {entry(&picture, 1000, 1500, 1060, 500, 0, 8, 133, 239),
              entry(&picture, 1100, 500, 1132, 1500, 0, 8, 133, 239), TERMINATOR};
  clock.set(2000);
  draw(1000);
  clock.set(2400);
  draw(1060);  // first entry starts fading
  EXPECT_EQ(2400, schedule[0].shown_ms);
  EXPECT_EQ(400, schedule[0].fading_ms);
  EXPECT_EQ(0, schedule[1].shown_ms);
  clock.set(3000);
  clear();
  draw(1100);  // first finished (1000 of 500 ms faded), second just started
  EXPECT_EQ(1000, schedule[0].fading_ms);
  EXPECT_EQ(600, schedule[1].shown_ms);
  EXPECT_EQ(0, schedule[1].fading_ms);
  clock.set(3600);
  clear();
  draw(1110);
  EXPECT_EQ(1200, schedule[1].shown_ms);
  EXPECT_EQ(232, drawn_rows(frame, picture, 50));
  EXPECT_EQ(0, frame[100 * FRAME_WIDTH + 134]);  // the rectangle ends at column 133
}

TEST_F(Overlays, PixelsWithoutTheFlagNeverReachTheFrame) {
  picture = make_picture([](int x, int) { return uint16_t(x % 2 == 0 ? 0xFFFF : 0xFFDF); });
  schedule = {entry(&picture, 0, 1, 100, 1), TERMINATOR};
  clock.set(10);
  draw(0);
  for (int x = 0; x < 8; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(x % 2 == 0 ? 0xFFFF : 0, frame[120 * FRAME_WIDTH + x]);
  }
}

TEST_F(Overlays, LaterEntriesCoverEarlierOnes) {
  common::Picture second = make_picture([](int, int) { return uint16_t(0xF820); });
  schedule = {entry(&picture, 0, 1, 100, 1), entry(&second, 0, 1, 100, 1, 100, 0, 199, 239), TERMINATOR};
  clock.set(10);
  draw(5);
  EXPECT_EQ(picture.rgb565()[50 * 320 + 99], frame[50 * FRAME_WIDTH + 99]);
  EXPECT_EQ(0xF820, frame[50 * FRAME_WIDTH + 100]);
  EXPECT_EQ(0xF820, frame[50 * FRAME_WIDTH + 199]);
  EXPECT_EQ(picture.rgb565()[50 * 320 + 200], frame[50 * FRAME_WIDTH + 200]);
}

TEST_F(Overlays, EachDeltaCountsFromThePreviousCallsFrameTime) {
  schedule = {entry(&picture, 100, 200, 148, 1500), TERMINATOR};
  clock.set(100);
  draw(120);
  EXPECT_EQ(100, schedule[0].shown_ms);
  EXPECT_EQ(100u, timers.last_ticks_ms);
  clock.set(150);
  draw(120);
  EXPECT_EQ(150, schedule[0].shown_ms);
  // A second run's timers start from 0 again, whatever the first left behind.
  fx2d::OverlayTimers fresh;
  schedule[0].shown_ms = 0;
  fx2d::draw_overlays(common::as_frame(frame.data()), schedule.data(), fresh, 120, 40, rng);
  EXPECT_EQ(40, schedule[0].shown_ms);
}

TEST_F(Overlays, PositionsCompareUnsigned) {
  // -1 (no position yet) lies above every start and end: a start of -1 is reached only there.
  schedule = {entry(&picture, 100, 200, 148, 1500), entry(&picture, -1, 200, -1, 1500), TERMINATOR};
  clock.set(30);
  draw(1362);
  EXPECT_EQ(30, schedule[0].shown_ms);
  EXPECT_EQ(30, schedule[0].fading_ms);
  EXPECT_EQ(0, schedule[1].shown_ms);
  clock.set(60);
  draw(-1);
  EXPECT_EQ(60, schedule[0].fading_ms);
  EXPECT_EQ(30, schedule[1].shown_ms);
  EXPECT_EQ(30, schedule[1].fading_ms);
}

TEST_F(Overlays, TerminatorEndsTheWalkAndEmptyRectanglesOnlyCountTime) {
  schedule = {entry(&picture, 0, 1, 100, 1, 0, 50, 319, 49), TERMINATOR, entry(&picture, 0, 1, 100, 1)};
  clock.set(40);
  draw(10);
  EXPECT_EQ(40, schedule[0].shown_ms);
  EXPECT_EQ(0, schedule[2].shown_ms);
  EXPECT_EQ(0, drawn_rows(frame, picture));
}

TEST_F(Overlays, RectanglesAreClippedToFrameAndPicture) {
  schedule = {entry(&picture, 0, 1, 100, 1, -10, -5, 400, 300), TERMINATOR};
  clock.set(10);
  draw(0);
  EXPECT_EQ(240, drawn_rows(frame, picture));
  EXPECT_EQ(picture.rgb565()[239 * 320 + 319], frame[239 * FRAME_WIDTH + 319]);

  // A picture holding only 100 rows is read no further.
  common::Picture short_picture = make_picture(row_colour, 100);
  schedule = {entry(&short_picture, 0, 1, 100, 1), TERMINATOR};
  clear();
  clock.set(20);
  draw(0);
  EXPECT_EQ(row_colour(0, 99), frame[99 * FRAME_WIDTH]);
  EXPECT_EQ(0, frame[100 * FRAME_WIDTH]);
}

TEST_F(Overlays, TimersStopAtTheTopInsteadOfWrapping) {
  schedule = {entry(&picture, 0, 200, 0, 1500), TERMINATOR};
  schedule[0].shown_ms = std::numeric_limits<int32_t>::max() - 5;
  schedule[0].fading_ms = std::numeric_limits<int32_t>::max() - 5;
  clock.set(100);
  draw(0);
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), schedule[0].shown_ms);
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), schedule[0].fading_ms);
  EXPECT_EQ(0, drawn_rows(frame, picture));
}

}  // namespace
