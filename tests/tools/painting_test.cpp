// The painting planner: the show's blend, the table's form and bounds, the likeness and
// build-up of a planned painting, determinism, and the picture input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <memory>
#include <vector>

#include "common/frame.h"
#include "files/png_writer.h"
#include "fx2d/paint.h"
#include "fx3d/flight_tables.h"
#include "paint_plan.h"
#include "files/png_reader.h"

namespace {

using fx2d::PaintRect;
using tools::GreyImage;
using tools::PAINT_HEIGHT;
using tools::PAINT_PIXELS;
using tools::PAINT_WIDTH;

// A test scene with broad areas and details down to one pixel, all greys the blend can reach
// (a stroke cannot lift a pixel much past 240): a sky gradient, a bright disc, a dark block,
// checkerboards of 8- and 4-pixel squares and one-pixel lines.
GreyImage test_picture() {
  GreyImage out(PAINT_PIXELS);
  for (int y = 0; y < PAINT_HEIGHT; ++y) {
    for (int x = 0; x < PAINT_WIDTH; ++x) {
      int grey = 30 + y / 2;
      const int dx = x - 90, dy = y - 80;
      if (dx * dx + dy * dy < 50 * 50) grey = 220;
      if (x >= 180 && x < 290 && y >= 30 && y < 110) grey = 10;
      if (x >= 180 && x < 292 && y >= 140 && y < 220) grey = ((x / 8 + y / 8) % 2) ? 180 : 60;
      if (x >= 20 && x < 140 && y >= 160 && y < 220) grey = ((x / 4 + y / 4) % 2) ? 150 : 90;
      if (x >= 20 && x < 140 && y % 16 == 0) grey = 200;  // lines finer than any stroke
      out[std::size_t(y * PAINT_WIDTH + x)] = uint8_t(grey);
    }
  }
  return out;
}

double mean_grey(const GreyImage& image) {
  return tools::mean_abs_diff(image, GreyImage(image.size(), 0));
}

TEST(PaintStroke, BlendsAQuarterOfTheWayAsTheShow) {
  struct Case {
    uint8_t before;
    int32_t grey;
    uint8_t after;
  };
  // 0 toward 200 gives 50; 255 toward 0 gives 191; 100 stays; 101 toward 101 drops to 100.
  constexpr Case cases[] = {{0, 200, 50}, {255, 0, 191}, {100, 100, 100}, {101, 101, 100}, {240, 244, 241}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.before) << " toward " << c.grey);
    GreyImage canvas(PAINT_PIXELS, c.before);
    tools::paint_stroke(canvas, {10, 20, 3, 3, tools::PAINT_COLOUR_TAG | c.grey * 0x010101, 0, 0});
    EXPECT_EQ(canvas[20 * PAINT_WIDTH + 10], c.after);
    EXPECT_EQ(canvas[23 * PAINT_WIDTH + 13], c.after);   // corners inclusive
    EXPECT_EQ(canvas[24 * PAINT_WIDTH + 13], c.before);  // one row below
    EXPECT_EQ(canvas[20 * PAINT_WIDTH + 14], c.before);  // one column right
  }
}

TEST(PaintStroke, IsClippedToTheFrame) {
  GreyImage canvas(PAINT_PIXELS, 0);
  tools::paint_stroke(canvas, {317, 237, 35, 35, tools::PAINT_COLOUR_TAG | 0x808080, 0, 0});
  EXPECT_EQ(std::count(canvas.begin(), canvas.end(), 32), 3 * 3);
  tools::paint_stroke(canvas, {-16, -17, 3, 3, tools::PAINT_COLOUR_TAG | 0xF4F4F4, 0, 0});
  EXPECT_EQ(std::count(canvas.begin(), canvas.end(), 0), PAINT_PIXELS - 9);
}

// Bounds and form every record of the show's table keeps.
void check_table_form(std::span<const PaintRect> rects) {
  ASSERT_EQ(rects.size(), fx2d::PAINT_RECT_COUNT);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(i);
    const PaintRect& r = rects[i];
    ASSERT_TRUE(r.x >= -16 && r.x <= 317 && r.y >= -17 && r.y <= 237);
    ASSERT_TRUE(r.w >= 3 && r.w <= 35 && r.h >= 3 && r.h <= 35);
    const int32_t grey = r.colour & 0xFF;
    ASSERT_LE(grey, 244);
    ASSERT_EQ(r.colour, 0x40000000 | grey << 16 | grey << 8 | grey);
    ASSERT_EQ(r.spare0, 0);
    ASSERT_EQ(r.spare1, 0);
  }
}

// The bounds hold whatever the search finds, so a quick search shows them.
TEST(PaintPlan, RecordsKeepTheTablesFormAndBounds) {
  check_table_form(tools::paint_plan(test_picture(), {.candidates = 40, .refined = 1}));
}

// The table the build generated and compiled into the programs.
TEST(PaintTable, CompiledTableKeepsTheFormAndBounds) {
  check_table_form(fx2d::paint_rect_table);
  // Planned from a real picture, not left empty: the strokes carry several greys.
  std::vector<int32_t> greys;
  for (const PaintRect& r : fx2d::paint_rect_table) greys.push_back(r.colour & 0xFF);
  std::sort(greys.begin(), greys.end());
  EXPECT_GT(std::unique(greys.begin(), greys.end()) - greys.begin(), 10);
}

// The finished painting is the picture to within 4 grey levels on average, half of one step
// of the 32 greys the frame shows, while the all-black start is 100 away. The planner reaches
// about 2.3 here, most of it on the lines and 4-pixel squares that no stroke is small enough
// to draw; the margin is for changes in its search. It builds up broad strokes first: after
// a quarter of the strokes most of the error is gone, and the early strokes are far larger
// than the late ones.
TEST(PaintPlan, PaintsThePictureBroadStrokesFirst) {
  const GreyImage target = test_picture();
  const std::vector<PaintRect> rects = tools::paint_plan(target);
  ASSERT_EQ(rects.size(), fx2d::PAINT_RECT_COUNT);
  EXPECT_LT(tools::mean_abs_diff(tools::paint_result(rects, rects.size()), target), 4.0);
  EXPECT_LT(tools::mean_abs_diff(tools::paint_result(rects, rects.size() / 4), target), mean_grey(target) / 5);
  auto mean_area = [&rects](std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(rects[i].w + 1) * (rects[i].h + 1);
    return sum / double(to - from);
  };
  EXPECT_GT(mean_area(0, 300), 4.0 * mean_area(rects.size() - 300, rects.size()));
}

// The show's painter, once every record has landed (8 ms per pair after a 3.2 s flight),
// leaves exactly the canvas the planner meant, and shows it in plain grey.
TEST(PaintPlan, TheShowsPainterLandsThePlannedCanvas) {
  const auto tables = std::make_unique<fx3d::FlightTables>();
  fx3d::flight_tables_init(*tables);
  const std::vector<PaintRect> rects = tools::paint_plan(test_picture(), {.candidates = 40, .refined = 1});
  const GreyImage planned = tools::paint_result(rects, rects.size());
  GreyImage canvas(PAINT_PIXELS, 0);
  std::vector<uint16_t> frame(common::FRAME_PIXELS);
  fx2d::PaintProgress progress;
  const auto scratch = std::make_unique<fx2d::PaintScratch>();
  fx2d::paint_rects(common::as_frame(frame.data()), canvas.data(), 8 * (3000 / 2 + 400), 0, rects, progress, *tables,
                    *scratch);
  EXPECT_EQ(canvas, planned);
  EXPECT_EQ(int64_t(rects.size()), progress.landed);
  EXPECT_EQ(frame[100 * PAINT_WIDTH + 90], (planned[100 * PAINT_WIDTH + 90] >> 3) * 0x0841);
}

TEST(PaintPlan, AMatchedCanvasGetsOnlyHarmlessStrokes) {
  const GreyImage black(PAINT_PIXELS, 0);
  const std::vector<PaintRect> rects = tools::paint_plan(black, {.strokes = 20});
  ASSERT_EQ(rects.size(), 20u);
  for (const PaintRect& r : rects) EXPECT_LT(r.x + r.w, 0);
  EXPECT_EQ(tools::paint_result(rects, rects.size()), black);
}

TEST(PaintPlan, TwoRunsGiveTheSameTableSource) {
  const GreyImage target = tools::synthetic_picture();
  const tools::PaintSearch search{.strokes = 200, .candidates = 100};
  const std::string first = tools::paint_table_source(tools::paint_plan(target, search), "sky.png");
  const std::string second = tools::paint_table_source(tools::paint_plan(target, search), "sky.png");
  EXPECT_EQ(first, second);
}

TEST(PaintTableSource, DefinesTheShowsTable) {
  const PaintRect rects[] = {{29, 152, 18, 35, 0x40131313, 0, 0}, {-16, -17, 3, 3, 0x40000000, 0, 0}};
  const std::string expected =
      "// The painting scene's strokes (x, y, width - 1, height - 1, colour, 0, 0) in landing order,\n"
      "// planned by make_paint_table from stara.png. Generated by the build: do not edit.\n"
      "#include \"fx2d/paint_table.h\"\n"
      "\n"
      "const fx2d::PaintRect fx2d::paint_rect_table[fx2d::PAINT_RECT_COUNT] = {\n"
      "    {29, 152, 18, 35, 0x40131313, 0, 0},\n"
      "    {-16, -17, 3, 3, 0x40000000, 0, 0},\n"
      "};\n";
  EXPECT_EQ(tools::paint_table_source(rects, "stara.png"), expected);
}

TEST(PaintInput, GreyIsTheLuminanceOfTheShownFiveBitColour) {
  struct Case {
    uint8_t r, g, b, grey;
  };
  // Channels keep their top five bits (255 -> 248, 7 -> 0); weights 299, 587, 114 per mille.
  constexpr Case cases[] = {{255, 255, 255, 248}, {0, 0, 0, 0},    {7, 7, 7, 0},
                            {255, 0, 0, 74},      {0, 255, 0, 146}, {0, 0, 255, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
    EXPECT_EQ(tools::shown_grey(c.r, c.g, c.b), c.grey);
  }
}

TEST(PaintInput, OtherSizesAreSampledByNearestPixel) {
  // 640 x 480: pixel (x, y) of the result comes from (2x, 2y), whose red is 8 * (2x % 32).
  std::vector<uint8_t> rgba(640 * 480 * 4, 255);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) rgba[std::size_t(y * 640 + x) * 4] = uint8_t(8 * (x % 32)), rgba[std::size_t(y * 640 + x) * 4 + 1] = 0, rgba[std::size_t(y * 640 + x) * 4 + 2] = 0;
  const GreyImage grey = tools::grey_from_rgba(rgba, 640, 480);
  ASSERT_EQ(grey.size(), std::size_t(PAINT_PIXELS));
  EXPECT_EQ(grey[5], tools::shown_grey(80, 0, 0));
  EXPECT_EQ(grey[100 * PAINT_WIDTH + 20], tools::shown_grey(64, 0, 0));
  EXPECT_TRUE(tools::grey_from_rgba(std::span(rgba).first(1000), 640, 480).empty());
  EXPECT_TRUE(tools::grey_from_rgba(rgba, 0, 480).empty());
}

TEST(PaintInput, PngRoundTripAndDamagedFile) {
  std::vector<uint8_t> rgb(4 * 3 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
  std::string error;
  const std::vector<uint8_t> file = tools::encode_png(rgb, 4, 3, tools::PngColour::rgb, tools::PNG_SMALLEST, error);
  ASSERT_FALSE(file.empty()) << error;
  tools::RgbaImage image;
  ASSERT_TRUE(tools::png_decode_rgba(file, image, error)) << error;
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 3);
  for (std::size_t p = 0; p < 12; ++p) {
    EXPECT_EQ(image.pixels[4 * p], rgb[3 * p]);
    EXPECT_EQ(image.pixels[4 * p + 2], rgb[3 * p + 2]);
    EXPECT_EQ(image.pixels[4 * p + 3], 255);
  }
  const std::vector<uint8_t> damaged(file.begin(), file.begin() + 20);
  EXPECT_FALSE(tools::png_decode_rgba(damaged, image, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
