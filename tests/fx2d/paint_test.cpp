#include "fx2d/paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fx3d/flight_tables.h"

namespace {

// Where the painter puts its frames together, for this file's tests, which run one at a time.
fx2d::PaintScratch scratch;

using common::FRAME_HEIGHT;
using common::FRAME_PIXELS;
using common::FRAME_WIDTH;
using fx2d::NO_RECT;
using fx2d::PaintRect;

int32_t at(int32_t x, int32_t y) { return y * FRAME_WIDTH + x; }

// Palette 0 shows grey g as g >> 3 in red, blue and the upper five green bits.
constexpr uint16_t grey565(int g) { return uint16_t(((g >> 3) << 11) | ((g >> 3) << 6) | (g >> 3)); }
static_assert(grey565(50) == 0x3186 && grey565(128) == 0x8410);

class Paint : public ::testing::Test {
 protected:
  void SetUp() override { fx3d::flight_tables_init(*tables); }
  std::unique_ptr<fx3d::FlightTables> tables = std::make_unique<fx3d::FlightTables>();
  std::vector<uint8_t> canvas = std::vector<uint8_t>(FRAME_PIXELS, 0);
  std::vector<uint16_t> dest = std::vector<uint16_t>(FRAME_PIXELS, 0xDEAD);
  common::FrameBuffer frame() { return common::as_frame(dest.data()); }
};

struct QuarterCase {
  uint8_t old_value;
  uint8_t grey;
  uint8_t new_value;
};
constexpr QuarterCase quarter_cases[] = {
    {0, 200, 50}, {255, 0, 191}, {100, 100, 100}, {101, 101, 100}, {255, 255, 254}, {3, 3, 2}, {0, 3, 0}, {0, 4, 1},
};

TEST_F(Paint, BlendRectMovesAQuarterTowardTheGreyTruncatingBothTerms) {
  for (const auto& c : quarter_cases) {
    SCOPED_TRACE(::testing::Message() << int(c.old_value) << " toward " << int(c.grey));
    std::fill(canvas.begin(), canvas.end(), c.old_value);
    fx2d::blend_rect(canvas.data(), 10, 20, 10, 20, c.grey);
    EXPECT_EQ(c.new_value, canvas[at(10, 20)]);
    EXPECT_EQ(c.old_value, canvas[at(11, 20)]);
    EXPECT_EQ(c.old_value, canvas[at(10, 21)]);
  }
}

struct ClipCase {
  const char* name;
  int32_t x0, y0, x1, y1;
  int32_t left, top, right, bottom;  // covered area after clipping; right < left when empty
};
constexpr ClipCase clip_cases[] = {
    {"inside", 5, 6, 8, 10, 5, 6, 8, 10},
    {"over the top left", -5, -5, 2, 3, 0, 0, 2, 3},
    {"over the bottom right", 310, 230, 400, 300, 310, 230, 319, 239},
    {"over everything", -100000, -100000, 100000, 100000, 0, 0, 319, 239},
    {"x1 < x0", 5, 5, 4, 10, 0, 0, -1, -1},
    {"y1 < y0", 5, 5, 10, 4, 0, 0, -1, -1},
    {"right of the frame", 320, 0, 330, 10, 0, 0, -1, -1},
    {"below the frame", 0, 240, 10, 250, 0, 0, -1, -1},
    {"above and left", -10, -10, -1, -1, 0, 0, -1, -1},
    {"landed marker", NO_RECT, NO_RECT, NO_RECT, NO_RECT, 0, 0, -1, -1},
};

TEST_F(Paint, BlendRectClipsToTheFrame) {
  for (const auto& c : clip_cases) {
    SCOPED_TRACE(c.name);
    std::fill(canvas.begin(), canvas.end(), 0);
    fx2d::blend_rect(canvas.data(), c.x0, c.y0, c.x1, c.y1, 200);
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
      for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
        const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_EQ(inside ? 50 : 0, canvas[at(x, y)]) << x << "," << y;
      }
    }
  }
}

// Every width from a byte to wider than two eight-word runs, starting at each byte of a word,
// over one to five rows (odd and even counts): each byte inside moved a quarter of the way,
// each byte around it, in the same words and rows, left as it was. Without a vector unit
// rectangles go down columns of words, eight, four or one at a time, with masked edge words.
TEST_F(Paint, BlendRectOfEveryWidthAndAlignmentMatchesTheByteRule) {
  const auto start = [](int32_t x, int32_t y) { return uint8_t((x * 7 + y * 13) & 0xFF); };
  constexpr int32_t top = 3;
  for (int32_t rows : {1, 2, 5}) {
    for (int32_t left = 0; left < 4; ++left) {
      for (int32_t width = 1; width <= 80; ++width) {
        SCOPED_TRACE(::testing::Message() << "left " << left << ", width " << width << ", rows " << rows);
        for (int32_t y = 0; y < top + rows + 2; ++y)
          for (int32_t x = 0; x < 100; ++x) canvas[std::size_t(at(x, y))] = start(x, y);
        const uint8_t grey = uint8_t(37 + 3 * width);
        fx2d::blend_rect(canvas.data(), left, top, left + width - 1, top + rows - 1, grey);
        for (int32_t y = 0; y < top + rows + 2; ++y) {
          for (int32_t x = 0; x < 100; ++x) {
            const bool inside = x >= left && x < left + width && y >= top && y < top + rows;
            const uint8_t v = start(x, y);
            ASSERT_EQ(inside ? uint8_t((grey >> 2) + ((3 * v) >> 2)) : v, canvas[std::size_t(at(x, y))])
                << x << "," << y;
          }
        }
      }
    }
  }
}

struct ProjectCase {
  int32_t v;
  int32_t s;
  int32_t x;  // project_x(v, s)
  int32_t y;  // project_y(v, s)
};
// Scale at step 1 is 65664/65536, at 256 exactly 2, at 511 exactly 512.
constexpr ProjectCase project_cases[] = {
    {320, 1, 320, 320},     // 160.31 -> 160; 200.39 -> 200
    {161, 1, 161, 161},     // 1.002 -> 1; 41.08 -> 41
    {159, 1, 158, 159},     // -1.002 shifts down to -2 (a division would give -1); 39.08 -> 39
    {119, 1, 118, 118},     // -41.08 -> -42; -1.002 -> -2
    {0, 256, -160, -120},
    {161, 256, 162, 202},
    {159, 256, 158, 198},
    {0, 0, 0, 0},           // at rest the scale is 1
    // 320 * 2^25 does not fit in 32 bits; formed exactly it stays far off-screen.
    {480, 511, 164000, 184440},
    {-2000, 511, -1105760, -1085320},
    {160, 512, NO_RECT, NO_RECT},
    {160, 2047, NO_RECT, NO_RECT},
    {160, -1, NO_RECT, NO_RECT},
};

TEST_F(Paint, ProjectScalesAboutTheCentreWithAnArithmeticShift) {
  for (const auto& c : project_cases) {
    SCOPED_TRACE(::testing::Message() << c.v << " at " << c.s);
    EXPECT_EQ(c.x, fx2d::project_x(c.v, c.s, *tables));
    EXPECT_EQ(c.y, fx2d::project_y(c.v, c.s, *tables));
  }
}

TEST_F(Paint, TheCentreStaysAtEveryVisibleStep) {
  for (int32_t s = 0; s < fx3d::FLIGHT_VISIBLE_STEPS; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(160, fx2d::project_x(160, s, *tables));
    EXPECT_EQ(120, fx2d::project_y(120, s, *tables));
  }
}

struct MapCase {
  int32_t phase;
  int32_t row;
  uint8_t grey;
  uint16_t colour;
};
constexpr MapCase map_cases[] = {
    {0, 0, 0, 0x0000},
    {0, 0, 7, 0x0000},
    {0, 0, 8, 0x0841},
    {0, 239, 128, 0x8410},
    {0, 239, 255, 0xFFDF},
    {300, 0, 0, 0x4041},         // wave 32: red 64 >> 3, grey 8 >> 3
    {2048 + 300, 0, 0, 0x4041},  // the phase wraps at 2048
    {300, 50, 0, 0x5841},        // wave[350] = 44: red 88 >> 3, grey 11 >> 3
    {60, 190, 100, 0x6B0C},      // wave[250] = 5: red 110 >> 3, grey 101 >> 3
    {2047, 1, 200, grey565(200)},
};

TEST_F(Paint, PaletteMapPicksThePaletteOfEachRowFromTheWave) {
  for (const auto& c : map_cases) {
    SCOPED_TRACE(::testing::Message() << "phase " << c.phase << " row " << c.row << " grey " << int(c.grey));
    std::fill(canvas.begin(), canvas.end(), c.grey);
    fx2d::palette_map_frame(frame(), canvas.data(), c.phase, *tables);
    EXPECT_EQ(c.colour, dest[at(0, c.row)]);
    EXPECT_EQ(c.colour, dest[at(319, c.row)]);
  }
}

TEST_F(Paint, PhaseZeroIsPlainGreyOnEveryRow) {
  for (int32_t i = 0; i < FRAME_PIXELS; ++i) canvas[i] = uint8_t(i * 7);
  fx2d::palette_map_frame(frame(), canvas.data(), 0, *tables);
  for (int32_t i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(grey565(uint8_t(i * 7)), dest[i]) << i;
}

// One record at table index 0 flies at step 400 - elapsed / 8 and lands at 3200 ms.
PaintRect rect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t grey) {
  return PaintRect{x, y, w, h, 0x40000000 | grey * 0x010101, 0, 0};
}

TEST_F(Paint, BeforeLandingOnlyTheFlightShowsAndTheCanvasStaysBlack) {
  const std::vector<PaintRect> rects = {rect(100, 100, 3, 3, 200)};
  fx2d::PaintProgress progress;
  fx2d::paint_rects(frame(), canvas.data(), 3199, 0, rects, progress, *tables, scratch);  // step 1
  EXPECT_TRUE(std::all_of(canvas.begin(), canvas.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(0, progress.landed);
  // At step 1 the corners 100 and 103 project to 99 and 102 on both axes.
  for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
    for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
      const bool inside = x >= 99 && x <= 102 && y >= 99 && y <= 102;
      ASSERT_EQ(inside ? grey565(50) : 0, dest[at(x, y)]) << x << "," << y;
    }
  }
}

TEST_F(Paint, ARecordLandsExactlyOnce) {
  const std::vector<PaintRect> rects = {rect(100, 100, 3, 3, 200)};
  fx2d::PaintProgress progress;
  // 3199 after landing: time going back neither lands it again nor flies it again.
  for (int32_t elapsed : {3200, 3208, 4000, 20000, 3199}) {
    SCOPED_TRACE(elapsed);
    fx2d::paint_rects(frame(), canvas.data(), elapsed, 0, rects, progress, *tables, scratch);
    EXPECT_EQ(1, progress.landed);
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
      for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
        const bool inside = x >= 100 && x <= 103 && y >= 100 && y <= 103;
        ASSERT_EQ(inside ? 50 : 0, canvas[at(x, y)]) << x << "," << y;
        ASSERT_EQ(inside ? grey565(50) : 0, dest[at(x, y)]) << x << "," << y;
      }
    }
  }
}

TEST_F(Paint, LandedRecordsBlendInTableOrder) {
  // Both land at 3200 ms; the second is blended over the first: 0 -> 50 -> 12 + 37.
  const std::vector<PaintRect> rects = {rect(10, 10, 0, 0, 200), rect(10, 10, 0, 0, 48)};
  fx2d::PaintProgress progress;
  fx2d::paint_rects(frame(), canvas.data(), 3200, 0, rects, progress, *tables, scratch);
  EXPECT_EQ(49, canvas[at(10, 10)]);
  EXPECT_EQ(grey565(49), dest[at(10, 10)]);
}

TEST_F(Paint, FarAndUnlaunchedRecordsDrawNothing) {
  // At elapsed 0 record i sits at step i / 2 + 400: 224 is at 512, 3294 at 2047, 3296 at 2048.
  std::vector<PaintRect> rects(3297, rect(NO_RECT, 0, 0, 0, 0));
  for (size_t i : {224u, 3294u, 3296u}) rects[i] = rect(0, 0, 319, 239, 255);
  fx2d::PaintProgress progress;
  fx2d::paint_rects(frame(), canvas.data(), 0, 0, rects, progress, *tables, scratch);
  EXPECT_TRUE(std::all_of(dest.begin(), dest.end(), [](uint16_t v) { return v == 0; }));
  EXPECT_EQ(0, progress.landed);
}

TEST_F(Paint, TheTintPhaseReachesTheFrame) {
  std::vector<PaintRect> none;
  fx2d::PaintProgress progress;
  fx2d::paint_rects(frame(), canvas.data(), 0, 300, none, progress, *tables, scratch);
  EXPECT_EQ(0x4041, dest[at(0, 0)]);
  EXPECT_EQ(0x5841, dest[at(5, 50)]);
  EXPECT_EQ(0x0000, dest[at(5, 239)]);  // wave[539] = 0
}

}  // namespace
