// Halftone dot filter: the dot table, the ramp, dot sizes per threshold, cell sampling and
// averaging, the staggered grid and its clipping.
#include "fx3d/halftone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint16_t BACKGROUND = 0x1234;
constexpr int32_t W = 320;
constexpr int32_t H = 240;
constexpr uint32_t WHITE = 0xFFFFFFFF;

// Exactly sized, so the address sanitizer sees any access past them.
std::vector<uint16_t> fresh_frame() { return std::vector<uint16_t>(W * H, BACKGROUND); }
common::FrameBuffer view(std::vector<uint16_t>& f) { return common::FrameBuffer(f.data(), W * H); }

int32_t count_in_box(const std::vector<uint16_t>& frame, int32_t cx, int32_t cy, uint16_t colour) {
  int32_t n = 0;
  for (int32_t y = cy - 6; y <= cy + 5; ++y) {
    for (int32_t x = cx - 6; x <= cx + 5; ++x) n += frame[y * W + x] == colour;
  }
  return n;
}

int32_t count_all(const std::vector<uint16_t>& frame, uint16_t colour) {
  int32_t n = 0;
  for (const uint16_t p : frame) n += p == colour;
  return n;
}

class Halftone : public testing::Test {
 protected:
  void SetUp() override { fx3d::halftone_init(tables, W, H); }
  fx3d::HalftoneTables tables;
};

TEST_F(Halftone, DotTableTellingValues) {
  struct Case {
    int32_t i, j;  // offset from the centre: row r = i + 6, column s = j + 6
    int32_t value;
  };
  constexpr Case cases[] = {
      {0, 0, 10},      // 0.25 * 128/3 = 10.67
      {0, 1, 53},      {1, 0, 53},   {0, -1, 53}, {-1, 0, 53},  // 1.25 * 128/3 = 53.3
      {1, 1, 71},                                              // (1.4142 + 0.25) * 128/3 = 71.006
      {0, 2, 96},      {-2, 0, 96},                            // 2.25 * 128/3 = 96
      {0, 5, 224},     {-5, 0, 224}, {3, 4, 224}, {-4, -3, 224},  // 5.25 * 128/3 = 224
      {-6, 0, 266},                                            // 6.25 * 128/3 = 266.67
      {-5, -4, 283},   {5, 4, 283},  {-4, 5, 283},             // sqrt 41 = 6.403
      {-6, -6, -1},    {5, 5, -1},   {-6, 5, -1},  {5, -6, -1},   // corners
      {-6, 3, -1},     {3, -6, -1},                            // i^2 + j^2 = 45
  };
  const fx3d::DotTable& table = tables.table;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.i << ", " << c.j << ")");
    EXPECT_EQ(c.value, table[c.i + 6][c.j + 6]);
  }
  int32_t used = 0, largest = -1;
  for (const auto& row : table) {
    for (const int32_t v : row) {
      used += v != -1;
      largest = std::max(largest, v);
    }
  }
  EXPECT_EQ(127, used);
  EXPECT_EQ(283, largest);
}

TEST_F(Halftone, RampScalesAndClamps) {
  struct Case {
    int32_t gain, k, entry;
  };
  constexpr Case cases[] = {
      {0, 255, 0},     {0, 1, 0},
      {256, 0, 0},     {256, 63, 63},   {256, 255, 255},  // 256 is the identity
      {128, 255, 127}, {128, 1, 0},                       // 127.5 and 0.5 truncated
      {260, 128, 130}, {260, 255, 255},                   // 258 before clamping
      {1000, 1, 3},    {1000, 100, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " k " << c.k);
    EXPECT_EQ(c.entry, fx3d::halftone_ramp(c.gain)[c.k]);
  }
}

// Only the cell centred on (18, 18) samples (12,12), (18,12), (12,18) and (18,18): rows 12
// and 18 belong to band 2 alone, columns 12 and 18 to its cell at 18. With the rest of the
// source 0, every other cell paints only its centre, and no other centre lies in this cell's
// box, so the pixels of its colour in the box are exactly its dot.
std::vector<uint32_t> isolated_cell_source(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  std::vector<uint32_t> source(W * H, 0);
  source[12 * W + 12] = a;
  source[12 * W + 18] = b;
  source[18 * W + 12] = c;
  source[18 * W + 18] = d;
  return source;
}

TEST_F(Halftone, DotSizePerThreshold) {
  // White: brightness 255, ramp (255 * gain) >> 8, threshold ramp + 42.
  struct Case {
    int32_t gain;
    int32_t threshold;  // for the reader; the gain sets it
    int32_t pixels;
  };
  constexpr Case cases[] = {
      {0, 42, 1},     {12, 53, 1},   {13, 54, 5},   {56, 97, 13},  {105, 146, 37},
      {161, 202, 69}, {212, 253, 101}, {242, 283, 119},  // the eight entries of 283 still out
      {243, 284, 127}, {256, 297, 127}, {260, 297, 127},
  };
  const std::vector<uint32_t> source = isolated_cell_source(WHITE, WHITE, WHITE, WHITE);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " threshold " << c.threshold);
    std::vector<uint16_t> frame = fresh_frame();
    fx3d::halftone_draw(view(frame), source.data(), c.gain, tables);
    EXPECT_EQ(c.pixels, count_in_box(frame, 18, 18, 0xFFFF));
  }
}

TEST_F(Halftone, FiveAndFullDotShapes) {
  const std::vector<uint32_t> source = isolated_cell_source(WHITE, WHITE, WHITE, WHITE);
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 13, tables);
  for (const auto& [x, y] : {std::pair{18, 18}, {17, 18}, {19, 18}, {18, 17}, {18, 19}}) {
    EXPECT_EQ(0xFFFF, frame[y * W + x]) << x << ", " << y;
  }
  EXPECT_EQ(BACKGROUND, frame[17 * W + 17]);

  frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 256, tables);
  // The box reaches 6 pixels up and left, 5 down and right.
  struct Pixel {
    int32_t x, y;
    uint16_t value;
  };
  constexpr Pixel pixels[] = {{12, 18, 0xFFFF}, {23, 18, 0xFFFF}, {24, 18, BACKGROUND},
                              {18, 12, 0xFFFF}, {18, 23, 0xFFFF}, {18, 24, BACKGROUND},
                              {11, 18, BACKGROUND}, {12, 12, BACKGROUND}};
  for (const auto& p : pixels) EXPECT_EQ(p.value, frame[p.y * W + p.x]) << p.x << ", " << p.y;
}

TEST_F(Halftone, CellAveragesItsSamplesWithAlphaInTheBrightness) {
  // Blue 255, 255, 255, 254 -> 1019 / 4 = 254; green 0, 0, 0, 3 -> 0; red 10, 20, 30, 41 ->
  // 25. Colour (25 >> 3) << 11 | 0 | 254 >> 3 = 0x1800 | 0x1F. Brightness (254 + 0 + 25 +
  // 255) >> 2 = 133; at gain 256 the threshold is 175: entries 10, 53, 71, 96, 106, 131,
  // 138, 145, 164 -> 1 + 4 + 4 + 4 + 8 + 4 + 4 + 8 + 8 = 45 pixels.
  const std::vector<uint32_t> source = isolated_cell_source(0xFF0A00FF, 0xFF1400FF, 0xFF1E00FF, 0xFF2903FE);
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 256, tables);
  EXPECT_EQ(0x181F, frame[18 * W + 18]);
  EXPECT_EQ(45, count_in_box(frame, 18, 18, 0x181F));
}

TEST_F(Halftone, OpaqueBlackGrowsWithGainButSilhouetteStaysADot) {
  // Opaque black: brightness 255 >> 2 = 63, ramp 63 at gain 256, threshold 105: 13 pixels.
  // Value 0 (the silhouette): brightness 0, one pixel whatever the gain.
  struct Case {
    uint32_t value;
    int32_t gain;
    int32_t pixels;
  };
  constexpr Case cases[] = {{0xFF000000, 256, 13}, {0xFF000000, 0, 1}, {0x00000000, 260, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.value << std::dec << " gain " << c.gain);
    const std::vector<uint32_t> source = isolated_cell_source(c.value, c.value, c.value, c.value);
    std::vector<uint16_t> frame = fresh_frame();
    fx3d::halftone_draw(view(frame), source.data(), c.gain, tables);
    EXPECT_EQ(c.pixels, count_in_box(frame, 18, 18, 0x0000));
  }
}

TEST_F(Halftone, GainZeroPaintsEveryCellCentreOnly) {
  // 27 bands of 36 cells: 972 centres; even bands at x = 0, 9, ..., 315, odd ones at
  // x = 4, 13, ..., 319; bands at y = 0, 9, ..., 234.
  const std::vector<uint32_t> source(W * H, WHITE);
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 0, tables);
  EXPECT_EQ(972, count_all(frame, 0xFFFF));
  struct Pixel {
    int32_t x, y;
    bool painted;
  };
  constexpr Pixel pixels[] = {{0, 0, true},    {1, 0, false},   {9, 0, true},    {315, 0, true},
                              {316, 0, false}, {0, 9, false},   {3, 9, false},   {4, 9, true},
                              {13, 9, true},   {319, 9, true},  {0, 18, true},   {0, 234, true},
                              {4, 225, true},  {0, 235, false}, {0, 239, false}, {319, 234, false}};
  for (const auto& p : pixels) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    EXPECT_EQ(p.painted ? 0xFFFF : BACKGROUND, frame[p.y * W + p.x]);
  }
}

TEST_F(Halftone, FirstCellAveragesTheSingleSampleAtTheOrigin) {
  // Centre (0, 0): its other three samples lie above or left of the image. 0xFF204080:
  // red 0x20 >> 3 = 4, green 0x40 >> 2 = 16, blue 0x80 >> 3 = 16 -> 0x2000 | 0x200 | 0x10.
  std::vector<uint32_t> source(W * H, WHITE);
  source[0] = 0xFF204080;
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 0, tables);
  EXPECT_EQ(0x2210, frame[0]);
}

TEST_F(Halftone, LaterDotsWinWhereDotsOverlap) {
  // Full discs at gain 260. Cell (9, 0) samples (3, 0) and (9, 0) only; made a slightly less
  // blue white (blue 0xF0: colour 0xFFFE, brightness 251, ramp 254), it covers columns 3..14
  // of row 0 over the dot of (0, 0), drawn before it; column 2 stays the first dot's.
  std::vector<uint32_t> source(W * H, WHITE);
  source[3] = 0xFFFFFFF0;
  source[9] = 0xFFFFFFF0;
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 260, tables);
  EXPECT_EQ(0xFFFF, frame[2]);
  EXPECT_EQ(0xFFFE, frame[3]);
  EXPECT_EQ(0xFFFE, frame[5]);
}

TEST_F(Halftone, DotsAreCutAtTheImageEdges) {
  // Full white discs: the last band (y = 234) reaches row 239, the right-most cells reach
  // column 319; nothing beyond (the sanitizer build checks the writes).
  const std::vector<uint32_t> source(W * H, WHITE);
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 256, tables);
  EXPECT_EQ(0xFFFF, frame[239 * W + 0]);
  EXPECT_EQ(0xFFFF, frame[239 * W + 319]);
  EXPECT_EQ(0xFFFF, frame[0 * W + 319]);
}

TEST_F(Halftone, SmallerImageUsesItsOwnPitchAndStaysInside) {
  // 100 x 50: bands y = 0..45, pitch 100. The last band is odd, so its last cell is at
  // x = 94; that dot reaches (99, 49), the last pixel of the image at index 4999. Nothing
  // from index 5000 on is touched.
  fx3d::halftone_init(tables, 100, 50);
  const std::vector<uint32_t> source(W * H, WHITE);
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 256, tables);
  EXPECT_EQ(0xFFFF, frame[4999]);
  EXPECT_EQ(0xFFFF, frame[45 * 100 + 99]);
  for (int32_t i = 5000; i < W * H; ++i) ASSERT_EQ(BACKGROUND, frame[i]) << i;
}

TEST_F(Halftone, OversizedInitIsClampedToTheFrame) {
  fx3d::halftone_init(tables, 4000, 3000);
  const std::vector<uint32_t> source(W * H, WHITE);
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 0, tables);
  EXPECT_EQ(972, count_all(frame, 0xFFFF));
}

TEST(HalftoneBeforeInit, DrawsNothing) {
  const fx3d::HalftoneTables fresh;
  const std::vector<uint32_t> source(W * H, WHITE);
  std::vector<uint16_t> frame = fresh_frame();
  fx3d::halftone_draw(view(frame), source.data(), 256, fresh);
  EXPECT_EQ(W * H, count_all(frame, BACKGROUND));
}

}  // namespace

// The strip-by-strip drawing on black with a cover equals the plain filter on a cleared frame
// from the picture with the covered pixels made 0: covers on sampled and unsampled rows, at
// both edges and across words, at gains from the smallest dots to overlapping full discs,
// and at the show's size and a smaller one (whose last strip is short).
TEST_F(Halftone, CutDrawingEqualsTheFilterOnThePictureWithTheSilhouetteCutIn) {
  struct Span {
    int32_t y, x_first, x_last;
  };
  constexpr Span spans[] = {{0, 0, 0},     {3, 5, 70},    {4, 0, 319},   {9, 31, 32},  {12, 300, 319},
                            {27, 1, 63},   {30, 64, 64},  {117, 0, 319}, {120, 100, 250}, {229, 6, 6},
                            {234, 0, 319}, {237, 13, 14}, {239, 0, 319}};
  struct Size {
    int32_t w, h;
  };
  for (const Size size : {Size{W, H}, Size{100, 50}}) {
    fx3d::halftone_init(tables, size.w, size.h);
    std::vector<uint32_t> picture(W * H);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 2654435761u) | 0x40000000u;
    fx3d::HalftoneCover cover;
    std::vector<uint32_t> cut = picture;
    for (const Span& s : spans) {
      fx3d::halftone_cover_span(cover, s.y, s.x_first, s.x_last);
      for (int32_t x = s.x_first; x <= s.x_last; ++x) {
        if (s.y < size.h && x < size.w) cut[std::size_t(s.y * size.w + x)] = 0;
      }
    }
    for (const int32_t gain : {0, 13, 130, 260}) {
      SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << ", gain " << gain);
      std::vector<uint16_t> expected(W * H, 0);
      fx3d::halftone_draw(view(expected), cut.data(), gain, tables);
      std::vector<uint16_t> frame = fresh_frame();
      fx3d::HalftoneScratch scratch;
      fx3d::halftone_draw_cut(view(frame), picture.data(), cover, gain, tables, scratch);
      // Every pixel of the image is written; nothing past it.
      for (int32_t i = size.w * size.h; i < W * H; ++i) expected[std::size_t(i)] = BACKGROUND;
      ASSERT_EQ(expected, frame);
    }
  }
}
