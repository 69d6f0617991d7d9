// The generated pictures against what the show reads from them: sizes and pixel format,
// the tiles' periods, the towers' wrap, the heart around the branches' start, the static's
// green and blue, where sprites and overlays are opaque, and byte-for-byte repeatability.
// PNGs are decoded here with libpng directly and converted to RGB565 by hand, as the
// show's loader does, so the checks do not lean on the generator's own code.
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/icon.h"
#include "assets/pictures.h"

namespace {

struct Decoded {
  int width = 0;
  int height = 0;
  int colour_type = -1;
  int bit_depth = 0;
  std::vector<uint8_t> rgba;  // only for colour type 6, depth 8

  const uint8_t* at(int x, int y) const { return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
  bool opaque(int x, int y) const { return at(x, y)[3] != 0; }
};

struct Cursor {
  const std::vector<uint8_t>* bytes;
  std::size_t offset;
};

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* c = static_cast<Cursor*>(png_get_io_ptr(png));
  if (c->offset + n > c->bytes->size()) png_error(png, "short");
  std::memcpy(out, c->bytes->data() + c->offset, n);
  c->offset += n;
}

// Reads the header, and the pixels when they are 8-bit RGBA, without any transform.
bool decode(const std::vector<uint8_t>& bytes, Decoded& out) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Cursor cursor{&bytes, 0};
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &cursor, read_bytes);
  png_read_info(png, info);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  out.colour_type = png_get_color_type(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  if (out.colour_type == PNG_COLOR_TYPE_RGB_ALPHA && out.bit_depth == 8 &&
      png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    rows.resize(std::size_t(out.height));
    for (int y = 0; y < out.height; ++y) rows[std::size_t(y)] = &out.rgba[std::size_t(y) * std::size_t(out.width) * 4];
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The show's conversion: top five bits of each channel, the lowest green bit set for
// alpha 249 and up (and for 248 unless the colour is black).
uint16_t to_rgb565(const uint8_t* p) {
  const bool opaque = p[3] >= 249 || (p[3] == 248 && (p[0] | p[1] | p[2]) != 0);
  return uint16_t((p[0] >> 3) << 11 | (p[1] >> 3) << 6 | (p[2] >> 3) | (opaque ? 0x20 : 0));
}

// The grain of the show's mode 1 at its worst: every pixel that it may lift, lifted.
uint16_t with_grain(uint16_t v) {
  const bool any_full = (v & 0xF800) == 0xF800 || (v & 0x07C0) == 0x07C0 || (v & 0x001F) == 0x001F;
  return any_full ? v : uint16_t(v + 0x0841);
}

int luma(const uint8_t* p) { return (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8; }

struct Rect {
  int x, y, w, h;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Pictures are drawn on first use and kept for the rest of the program: ctest runs every
// test in a process of its own, and each should draw only what it looks at.
class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fonts_ = new assets::Fonts;
    pngs_ = new std::map<std::string, std::vector<uint8_t>>;
    decoded_ = new std::map<std::string, Decoded>;
    std::string error;
    fonts_ok_ = fonts_->open(VK_FONT_DIR, error);
    ASSERT_TRUE(fonts_ok_) << error;
  }
  static void TearDownTestSuite() {
    delete decoded_;
    delete pngs_;
    delete fonts_;
  }
  void SetUp() override { ASSERT_TRUE(fonts_ok_); }

  static const assets::PictureRecipe& recipe(const std::string& file) {
    for (const assets::PictureRecipe& r : assets::picture_recipes()) {
      if (file == r.file) return r;
    }
    throw std::out_of_range("no recipe for " + file);
  }
  static const std::vector<uint8_t>& png(const std::string& file) {
    auto found = pngs_->find(file);
    if (found != pngs_->end()) return found->second;
    std::string error;
    std::vector<uint8_t> bytes = assets::picture_png(recipe(file), *fonts_, error);
    EXPECT_FALSE(bytes.empty()) << file << ": " << error;
    return (*pngs_)[file] = std::move(bytes);
  }
  static const Decoded& picture(const std::string& file) {
    auto found = decoded_->find(file);
    if (found != decoded_->end()) return found->second;
    Decoded d;
    EXPECT_TRUE(decode(png(file), d)) << file;
    if (d.rgba.empty()) {
      // Not 8-bit RGBA (the format test says so): blank pixels keep the other checks in bounds.
      d.width = 320;
      d.height = 240;
      d.rgba.assign(std::size_t(320 * 240 * 4), 0);
    }
    return (*decoded_)[file] = std::move(d);
  }

  static bool fonts_ok_;
  static assets::Fonts* fonts_;
  static std::map<std::string, std::vector<uint8_t>>* pngs_;
  static std::map<std::string, Decoded>* decoded_;
};

bool Pictures::fonts_ok_ = false;
assets::Fonts* Pictures::fonts_ = nullptr;
std::map<std::string, std::vector<uint8_t>>* Pictures::pngs_ = nullptr;
std::map<std::string, Decoded>* Pictures::decoded_ = nullptr;

// The show's picture list, each file once, with the smallest size it may have.
struct FileCase {
  const char* file;
  int min_width, min_height;
  bool exact;  // 320 x 240 exactly
};
constexpr FileCase file_cases[] = {
    {"circle32.png", 351, 271, false}, {"circle34.png", 353, 273, false}, {"heart.png", 320, 240, true},
    {"dolmavek.png", 320, 240, true},  {"tirnoskel.png", 320, 240, true}, {"pashmadur.png", 320, 240, true},
    {"towers.png", 320, 240, true},    {"stara.png", 320, 240, true},     {"gringot.png", 320, 240, true},
    {"ravinel.png", 320, 240, true},   {"ulvennika.png", 320, 240, true}, {"luot1.png", 320, 240, true},
    {"greetz.png", 320, 240, true},    {"noise.png", 320, 240, true},     {"whitenoise.png", 320, 240, true},
};

TEST_F(Pictures, EveryFileIsEightBitRgbaOfItsSize) {
  ASSERT_EQ(std::size(file_cases), assets::picture_recipes().size());
  for (std::size_t i = 0; i < std::size(file_cases); ++i) {
    const FileCase& c = file_cases[i];
    SCOPED_TRACE(c.file);
    EXPECT_STREQ(c.file, assets::picture_recipes()[i].file);
    const Decoded& d = picture(c.file);
    EXPECT_EQ(PNG_COLOR_TYPE_RGB_ALPHA, d.colour_type);
    EXPECT_EQ(8, d.bit_depth);
    if (c.exact) {
      EXPECT_EQ(c.min_width, d.width);
      EXPECT_EQ(c.min_height, d.height);
    } else {
      EXPECT_GE(d.width, c.min_width);
      EXPECT_GE(d.height, c.min_height);
    }
    EXPECT_FALSE(d.rgba.empty());
  }
}

struct TileCase {
  const char* file;
  int period;
};
constexpr TileCase tile_cases[] = {{"circle32.png", 32}, {"circle34.png", 34}};

TEST_F(Pictures, CircleTilesRepeatWithTheirPeriodBothWays) {
  for (const TileCase& c : tile_cases) {
    SCOPED_TRACE(c.file);
    const Decoded& d = picture(c.file);
    int mismatches = 0, half_period_differences = 0;
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        if (x + c.period < d.width && std::memcmp(d.at(x, y), d.at(x + c.period, y), 4) != 0) ++mismatches;
        if (y + c.period < d.height && std::memcmp(d.at(x, y), d.at(x, y + c.period), 4) != 0) ++mismatches;
        if (x + c.period / 2 < d.width && std::memcmp(d.at(x, y), d.at(x + c.period / 2, y), 4) != 0) {
          ++half_period_differences;
        }
      }
    }
    EXPECT_EQ(0, mismatches);
    // A pattern, not a flat fill: half a period away the pixels differ.
    EXPECT_GT(half_period_differences, d.width * d.height / 4);
  }
}

TEST_F(Pictures, CircleMaskConvertsToAllOrNothing) {
  const Decoded& d = picture("circle34.png");
  int keep = 0, cut = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const uint16_t v = to_rgb565(d.at(x, y));
      if (v == 0xFFFF) ++keep;
      else if (v == 0x0000) ++cut;
      else ADD_FAILURE() << "pixel (" << x << ", " << y << ") converts to " << v;
    }
  }
  const int total = d.width * d.height;
  EXPECT_GT(keep, total * 4 / 10);
  EXPECT_GT(cut, total / 10);
}

TEST_F(Pictures, CircleTileIsOpaque) {
  const Decoded& d = picture("circle32.png");
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) ASSERT_EQ(255, d.at(x, y)[3]) << x << ", " << y;
  }
}

// Mean absolute difference of two rows over a column range, all three channels.
double row_difference(const Decoded& d, int row_a, int row_b, int x0, int x1) {
  long sum = 0;
  for (int x = x0; x <= x1; ++x) {
    for (int ch = 0; ch < 3; ++ch) sum += std::abs(int(d.at(x, row_a)[ch]) - int(d.at(x, row_b)[ch]));
  }
  return double(sum) / double((x1 - x0 + 1) * 3);
}

struct BandCase {
  int x0, x1;
};
constexpr BandCase band_cases[] = {{0, 99}, {100, 149}, {150, 169}, {170, 219}, {220, 319}};

TEST_F(Pictures, TowersWrapFromTheLastRowIntoTheFirstInEveryBand) {
  const Decoded& d = picture("towers.png");
  for (const BandCase& c : band_cases) {
    SCOPED_TRACE(c.x0);
    // The step from row 239 to row 0 must be one the band already has between neighbouring
    // rows (its floors and ledges make sharp ones): no larger than the largest of them. A
    // band that does not wrap, a gradient or a shape cut at the edge, shows a step there
    // that no row inside has.
    std::vector<double> steps;
    for (int y = 0; y + 1 < d.height; ++y) steps.push_back(row_difference(d, y, y + 1, c.x0, c.x1));
    std::sort(steps.begin(), steps.end());
    const double seam = row_difference(d, d.height - 1, 0, c.x0, c.x1);
    EXPECT_LE(seam, steps.back());
    // And the band has vertical structure, so its movement shows.
    EXPECT_GT(steps.back(), 20.0);
  }
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) ASSERT_EQ(255, d.at(x, y)[3]) << x << ", " << y;
  }
}

bool bright(uint16_t v) { return (v & 0x8410) == 0x8410; }

TEST_F(Pictures, HeartIsDarkAroundTheBranchesStartAndBrightAroundIt) {
  const Decoded& d = picture("heart.png");
  auto converted = [&](int x, int y) { return to_rgb565(d.at(x, y)); };
  // The first branch starts at (214, 179) and runs up and to the left for 20 steps before
  // it first forks: all of that, and a little around it, is inside the shape.
  for (int k = 0; k <= 20; ++k) {
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const uint16_t v = converted(214 - k + dx, 179 - k + dy);
        EXPECT_FALSE(bright(v)) << "step " << k;
        EXPECT_FALSE(bright(with_grain(v))) << "step " << k << " with grain";
      }
    }
  }
  // The frame's border is bright, grain or not (grain only lifts).
  for (int x = 0; x < d.width; ++x) {
    EXPECT_TRUE(bright(converted(x, 0)));
    EXPECT_TRUE(bright(converted(x, d.height - 1)));
  }
  for (int y = 0; y < d.height; ++y) {
    EXPECT_TRUE(bright(converted(0, y)));
    EXPECT_TRUE(bright(converted(d.width - 1, y)));
  }
  // The dark pixels form one shape grown from the start: every one is reachable from
  // (214, 179) through dark pixels, and grain turns none of them bright.
  std::vector<uint8_t> seen(std::size_t(d.width) * std::size_t(d.height), 0);
  std::vector<std::pair<int, int>> todo = {{214, 179}};
  seen[std::size_t(179 * d.width + 214)] = 1;
  int reached = 0;
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    ++reached;
    const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& [nx, ny] : next) {
      if (nx < 0 || ny < 0 || nx >= d.width || ny >= d.height) continue;
      const std::size_t i = std::size_t(ny * d.width + nx);
      if (seen[i] != 0 || bright(converted(nx, ny))) continue;
      seen[i] = 1;
      todo.emplace_back(nx, ny);
    }
  }
  int dark = 0, dark_after_grain = 0;
  std::map<uint16_t, int> colours;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const uint16_t v = converted(x, y);
      if (!bright(v)) {
        ++dark;
        ++colours[v];
      }
      if (!bright(with_grain(v))) ++dark_after_grain;
    }
  }
  EXPECT_EQ(dark, reached);
  EXPECT_EQ(dark, dark_after_grain);
  EXPECT_GT(dark, 320 * 240 / 5);  // a shape worth growing into
  EXPECT_GE(colours.size(), 8u);   // and more than one colour for the branches to show
}

TEST_F(Pictures, WhiteNoiseKeepsGreenAndBlueAtHalfInEveryPixel) {
  const Decoded& d = picture("whitenoise.png");
  int differing_neighbours = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      const uint16_t v = to_rgb565(d.at(x, y));
      ASSERT_EQ(0x0410, v & 0x0410);
      ASSERT_EQ(0x0410, with_grain(v) & 0x0410);
      ASSERT_NE(0, v & 0x0020);  // opaque: it is laid over whole frames
      if (x > 0 && std::memcmp(d.at(x, y), d.at(x - 1, y), 3) != 0) ++differing_neighbours;
    }
  }
  EXPECT_GT(differing_neighbours, 320 * 240 / 2);  // static, not a flat colour
}

struct StaticCase {
  const char* file;
  int min_mean_luma, max_mean_luma;
};
constexpr StaticCase static_cases[] = {{"whitenoise.png", 160, 255}, {"noise.png", 15, 90}};

TEST_F(Pictures, StaticIsOpaqueBrightOrDark) {
  for (const StaticCase& c : static_cases) {
    SCOPED_TRACE(c.file);
    const Decoded& d = picture(c.file);
    long sum = 0;
    int transparent = 0;
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        sum += luma(d.at(x, y));
        if (d.at(x, y)[3] != 255) ++transparent;
      }
    }
    EXPECT_EQ(0, transparent);
    const long mean = sum / (d.width * d.height);
    EXPECT_GE(mean, c.min_mean_luma);
    EXPECT_LE(mean, c.max_mean_luma);
  }
}

// Where the show copies from each sprite sheet and overlay, and how much of each place at
// least must be drawn. Places of greetz: the greeting marks, 105 x 22, the last 160 x 22.
struct PlacesCase {
  const char* file;
  std::vector<Rect> places;
  int min_percent_drawn;
};

const std::vector<PlacesCase>& places_cases() {
  static const std::vector<PlacesCase> cases = {
      {"luot1.png", {{224, 173, 74, 67}, {136, 12, 74, 68}, {128, 167, 74, 68}, {237, 73, 74, 68}}, 25},
      {"greetz.png",
       {{123, 61, 105, 22}, {15, 17, 105, 22}, {15, 127, 105, 22}, {15, 61, 105, 22}, {123, 17, 105, 22},
        {15, 149, 105, 22}, {123, 127, 105, 22}, {123, 39, 105, 22}, {123, 149, 105, 22}, {123, 83, 105, 22},
        {15, 83, 105, 22}, {15, 39, 105, 22}, {123, 105, 105, 22}, {15, 105, 105, 22}, {15, 193, 160, 22}},
       75},
      {"gringot.png", {{0, 53, 320, 131}}, 4},
      {"ravinel.png", {{0, 42, 320, 155}}, 40},
      {"pashmadur.png", {{0, 83, 94, 157}}, 40},
      {"tirnoskel.png", {{215, 18, 105, 222}}, 30},
      {"ulvennika.png", {{0, 8, 134, 232}}, 4},
      {"dolmavek.png", {{208, 70, 112, 170}}, 4},
  };
  return cases;
}

TEST_F(Pictures, SpritesAndOverlaysAreOpaqueOnlyWhereTheShowDrawsThem) {
  for (const PlacesCase& c : places_cases()) {
    SCOPED_TRACE(c.file);
    const Decoded& d = picture(c.file);
    int outside = 0, partial_alpha = 0;
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        const uint8_t a = d.at(x, y)[3];
        if (a != 0 && a != 255) ++partial_alpha;  // would be dropped or drawn unseen
        if (a == 0) continue;
        const bool inside = std::any_of(c.places.begin(), c.places.end(), [&](const Rect& r) { return r.contains(x, y); });
        if (!inside) ++outside;
      }
    }
    EXPECT_EQ(0, outside);
    EXPECT_EQ(0, partial_alpha);
    for (const Rect& r : c.places) {
      SCOPED_TRACE(testing::Message() << "place " << r.x << ", " << r.y);
      int drawn = 0;
      for (int y = r.y; y < r.y + r.h && y < d.height; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) drawn += d.opaque(x, y) ? 1 : 0;
      }
      EXPECT_GE(drawn * 100, r.w * r.h * c.min_percent_drawn);
    }
  }
}

TEST_F(Pictures, LowestSpriteEndsAboveTheFramesLastRow) {
  // The place at row 173 reaches row 240, past the frame: its moth must fit in what shows.
  const Decoded& d = picture("luot1.png");
  for (int x = 224; x < 224 + 74; ++x) EXPECT_FALSE(d.opaque(x, 239)) << x;
}

TEST_F(Pictures, OverlaysLeaveTheirScenesFocusVisible) {
  // The greetings banner keeps off the greeting plates, which end at column 227.
  const Decoded& banner = picture("tirnoskel.png");
  for (int y = 17; y < 215; ++y) {
    for (int x = 215; x < 228; ++x) EXPECT_FALSE(banner.opaque(x, y)) << x << ", " << y;
  }
  // The closing words keep off the heart that the branches grow into.
  const Decoded& words = picture("dolmavek.png");
  const Decoded& heart = picture("heart.png");
  int covered = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (words.opaque(x, y) && !bright(to_rgb565(heart.at(x, y)))) ++covered;
    }
  }
  EXPECT_EQ(0, covered);
}

TEST_F(Pictures, MainPictureIsOpaqueWithStrongLightAndDark) {
  const Decoded& d = picture("stara.png");
  int dark = 0, light = 0, transparent = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const int l = luma(d.at(x, y));
      dark += l < 40 ? 1 : 0;
      light += l > 180 ? 1 : 0;
      transparent += d.at(x, y)[3] != 255 ? 1 : 0;
    }
  }
  EXPECT_EQ(0, transparent);
  EXPECT_GT(dark, 320 * 240 * 15 / 100);
  EXPECT_GT(light, 320 * 240 * 8 / 100);
}

// The object scene cuts a black silhouette into this picture and shows it as dots whose
// size grows with (R + G + B + A) / 4; the silhouette only reads as a shape where the dots
// around it are large. So the field the object turns in at rest (columns 140-309, rows
// 90-189) is bright: nearly every pixel above 160 there, an RGB mean above 128 when opaque.
// A night sky there with a moon of a third of the field fails this.
TEST_F(Pictures, MainPictureIsBrightWhereTheObjectTurns) {
  const Decoded& d = picture("stara.png");
  int bright = 0, total = 0;
  for (int y = 90; y < 190; ++y) {
    for (int x = 140; x < 310; ++x) {
      const uint8_t* p = d.at(x, y);
      bright += (p[0] + p[1] + p[2] + p[3]) / 4 > 160 ? 1 : 0;
      ++total;
    }
  }
  EXPECT_GT(bright, total * 95 / 100);
}

TEST_F(Pictures, DrawingAgainGivesTheSameBytes) {
  std::string error;
  for (const assets::PictureRecipe& r : assets::picture_recipes()) {
    SCOPED_TRACE(r.file);
    EXPECT_TRUE(assets::picture_png(r, *fonts_, error) == png(r.file));
  }
}

TEST_F(Pictures, DataDirectoryHoldsWhatTheGeneratorDraws) {
  const std::string dir = VK_DATA_DIR;
  std::ifstream probe(dir + "/stara.png", std::ios::binary);
  if (!probe) GTEST_SKIP() << "no generated data in " << dir << " (build the vk_data target first)";
  for (const assets::PictureRecipe& r : assets::picture_recipes()) {
    SCOPED_TRACE(r.file);
    std::ifstream file(dir + "/" + r.file, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes == png(r.file));
  }
}

// The heart is drawn with the outline's inside test and a distance that skips edges which
// cannot be nearest, carrying the nearest edge from pixel to pixel: it must be the smallest
// distance to any edge, measured here edge by edge, and the sign sd_polygon gives, at every
// point of a grid over a concave outline (a five-pointed star) visited in rows as the
// generator visits pixels, and for a point asked about alone with a stale edge carried in.
TEST(PolygonDistance, IsTheNearestEdgeWhateverEdgeIsCarriedIn) {
  std::vector<float> star;
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 == 0 ? 50.0f : 19.0f, a = 0.6283185f * float(i);
    star.push_back(60.0f + r * std::sin(a));
    star.push_back(55.0f - r * std::cos(a));
  }
  const std::size_t edges = star.size() / 2;
  auto nearest_edge = [&](float px, float py) {
    float best = 1e30f;
    for (std::size_t i = 0; i < edges; ++i) {
      const std::size_t j = (i + edges - 1) % edges;
      best = std::min(best, assets::sd_segment(px, py, star[2 * i], star[2 * i + 1], star[2 * j], star[2 * j + 1], 0.0f));
    }
    return best;
  };
  std::size_t carried = 0;
  int inside = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      const float want = nearest_edge(px, py);
      ASSERT_EQ(want, assets::polygon_distance(px, py, star, carried)) << x << "," << y;
      std::size_t stale = std::size_t(x + y) % edges;
      ASSERT_EQ(want, assets::polygon_distance(px, py, star, stale)) << x << "," << y;
      const bool in = assets::polygon_contains(px, py, star);
      ASSERT_EQ(in ? -want : want, assets::sd_polygon(px, py, star)) << x << "," << y;
      inside += in;
    }
  }
  // Both sides of the outline were asked about; 35 from the centre is inside towards a point
  // and outside towards a notch between two.
  EXPECT_GT(inside, 1000);
  EXPECT_LT(inside, 120 * 120 / 2);
  EXPECT_TRUE(assets::polygon_contains(60.0f, 55.0f - 35.0f, star));
  EXPECT_FALSE(assets::polygon_contains(60.0f + 35.0f * std::sin(0.6283185f), 55.0f - 35.0f * std::cos(0.6283185f), star));
}

TEST(Icon, IsThePostersMoonAndTowersHalvedOnARoundedSquare) {
  const assets::Image poster = assets::draw_stara();
  const assets::Image icon = assets::draw_icon(poster);
  ASSERT_EQ(assets::ICON_SIZE, icon.width);
  ASSERT_EQ(assets::ICON_SIZE, icon.height);
  // Every covered pixel is the rounded mean of its 2 x 2 block of the cut.
  int opaque = 0;
  for (int y = 0; y < assets::ICON_SIZE; ++y) {
    for (int x = 0; x < assets::ICON_SIZE; ++x) {
      const assets::Rgba8 p = icon.at(x, y);
      const int cx = x - assets::ICON_MARGIN, cy = y - assets::ICON_MARGIN;
      if (cx < 0 || cy < 0 || cx >= assets::ICON_CUT / 2 || cy >= assets::ICON_CUT / 2) {
        ASSERT_EQ(0, p.a) << x << "," << y;  // the transparent border
        continue;
      }
      int sum[3] = {0, 0, 0};
      for (int d = 0; d < 4; ++d) {
        const assets::Rgba8 q = poster.at(assets::ICON_CUT_X + 2 * cx + d % 2, 2 * cy + d / 2);
        sum[0] += q.r, sum[1] += q.g, sum[2] += q.b;
      }
      ASSERT_EQ((sum[0] + 2) / 4, p.r) << x << "," << y;
      ASSERT_EQ((sum[1] + 2) / 4, p.g) << x << "," << y;
      ASSERT_EQ((sum[2] + 2) / 4, p.b) << x << "," << y;
      opaque += p.a == 255;
    }
  }
  // Rounded corners: the picture's corner pixels are clear, its edges' middles and centre full.
  const int first = assets::ICON_MARGIN, last = assets::ICON_SIZE - 1 - assets::ICON_MARGIN, mid = assets::ICON_SIZE / 2;
  for (const auto& [x, y] : {std::pair{first, first}, {last, first}, {first, last}, {last, last}}) EXPECT_EQ(0, icon.at(x, y).a);
  for (const auto& [x, y] : {std::pair{mid, first}, {first, mid}, {last, mid}, {mid, last}, {mid, mid}})
    EXPECT_EQ(255, icon.at(x, y).a);
  EXPECT_GT(opaque, 120 * 120 * 95 / 100);
  // The moon's bright disc and the dark towers both show.
  EXPECT_GT(int(icon.at(90, 60).r) + icon.at(90, 60).g, 300);
  EXPECT_LT(int(icon.at(8, 90).r) + icon.at(8, 90).g + icon.at(8, 90).b, 200);
  // A poster too small for the cut is never read past its end.
  EXPECT_EQ(0, assets::draw_icon(assets::Image(assets::ICON_CUT_X + assets::ICON_CUT - 1, 240)).width);
  EXPECT_EQ(0, assets::draw_icon(assets::Image(320, assets::ICON_CUT - 1)).width);
}

}  // namespace
