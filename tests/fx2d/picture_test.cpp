// Picture loading and conversion. The PNG files are written here with libpng's writer, so
// every figure below is chosen by the test; damaged files are made by cutting or altering
// good ones. The optional PNG test suite from VK_SHARED_DIR is read where present.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/picture.h"
#include "common/rng.h"
#include "fx2d/picture.h"
#include "fx2d/picture_png.h"

namespace {

using common::Picture;

struct PngImage {
  uint32_t width;
  uint32_t height;
  int color_type;
  int bit_depth;
  std::vector<uint8_t> rows;  // packed rows as stored, (width * channels * depth + 7) / 8 bytes each
  std::vector<png_color> palette = {};
  bool interlaced = false;
};

void append_bytes(png_structp png, png_bytep data, std::size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void flush_nothing(png_structp) {}

// No object with a destructor lives here: a libpng error jumps back to the setjmp.
bool write_png_with(png_structp png, png_infop info, std::vector<uint8_t>* out, const PngImage* image,
                    png_bytepp row_pointers) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append_bytes, flush_nothing);
  png_set_IHDR(png, info, image->width, image->height, image->bit_depth, image->color_type,
               image->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!image->palette.empty()) png_set_PLTE(png, info, image->palette.data(), int(image->palette.size()));
  png_set_rows(png, info, row_pointers);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

std::vector<uint8_t> encode_png(const PngImage& image) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const std::size_t row_bytes = image.rows.size() / image.height;
  std::vector<png_bytep> row_pointers(image.height);
  std::vector<uint8_t> rows = image.rows;
  for (uint32_t r = 0; r < image.height; ++r) row_pointers[r] = rows.data() + r * row_bytes;
  const bool ok = write_png_with(png, info, &out, &image, row_pointers.data());
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(ok) << "the test's PNG writer failed";
  return out;
}

// An 8-bit RGBA image of the given pixels, one row.
std::vector<uint8_t> rgba_png(const std::vector<std::array<uint8_t, 4>>& pixels, uint32_t width = 0) {
  PngImage image{width != 0 ? width : uint32_t(pixels.size()), 0, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
  image.height = uint32_t(pixels.size()) / image.width;
  for (const auto& p : pixels) image.rows.insert(image.rows.end(), p.begin(), p.end());
  return encode_png(image);
}

Picture load_ok(const std::vector<uint8_t>& bytes) {
  Picture picture;
  const common::LoadOutcome loaded = fx2d::load_picture_from_memory(bytes.data(), bytes.size(), picture);
  EXPECT_TRUE(loaded) << loaded.why();
  EXPECT_STREQ("", loaded.why());
  return picture;
}

uint16_t pixel565(const Picture& picture, std::size_t i) {
  uint16_t v;
  std::memcpy(&v, picture.pixels + 2 * i, sizeof v);
  return v;
}

uint32_t word32(const Picture& picture, std::size_t i) {
  uint32_t v;
  std::memcpy(&v, picture.pixels + 4 * i, sizeof v);
  return v;
}

// ---- conversion ----

struct ConversionCase {
  const char* name;
  std::array<uint8_t, 4> rgba;
  uint16_t rgb565;  // mode 2
};

const ConversionCase conversion_cases[] = {
    {"opaque white", {255, 255, 255, 255}, 0xFFFF},
    {"transparent white", {255, 255, 255, 0}, 0xFFDF},
    {"white at alpha 247", {255, 255, 255, 247}, 0xFFDF},
    {"black at alpha 248", {0, 0, 0, 248}, 0x0000},
    {"faint blue at alpha 248", {0, 0, 1, 248}, 0x0020},  // colour too faint for RGB565, still opaque
    {"red step at alpha 248", {8, 0, 0, 248}, 0x0820},
    {"blue step at alpha 248", {0, 0, 8, 248}, 0x0021},
    {"black at alpha 249", {0, 0, 0, 249}, 0x0020},
    {"0x11 0x22 0x33 opaque", {0x11, 0x22, 0x33, 0xFF}, 0x1126},  // red 2, green 4, blue 6
    {"green low bit dropped", {0, 0x0C, 0, 0xFF}, 0x0060},        // green 12: top five bits 1
};

TEST(ConvertPicture, Rgb565FiguresAndOpacityFlag) {
  common::Rng rng = common::rng_seeded(1);
  std::vector<std::array<uint8_t, 4>> pixels;
  for (const auto& c : conversion_cases) pixels.push_back(c.rgba);
  Picture picture = load_ok(rgba_png(pixels));
  fx2d::convert_picture(picture, fx2d::PICTURE_RGB565, rng);
  for (std::size_t i = 0; i < std::size(conversion_cases); ++i) {
    SCOPED_TRACE(conversion_cases[i].name);
    EXPECT_EQ(conversion_cases[i].rgb565, pixel565(picture, i));
  }
}

TEST(ConvertPicture, KeepArgb32StoresAarrggbbWords) {
  common::Rng rng = common::rng_seeded(1);
  Picture picture = load_ok(rgba_png({{0x11, 0x22, 0x33, 0x44}, {0xFF, 0x00, 0x80, 0x01}}));
  fx2d::convert_picture(picture, fx2d::PICTURE_KEEP_ARGB32, rng);
  EXPECT_EQ(0x44112233u, word32(picture, 0));
  EXPECT_EQ(0x01FF0080u, word32(picture, 1));
  EXPECT_EQ(0x44112233u, picture.argb32()[0]);
}

// The RGB565 values fill the front half; the back half keeps the 32-bit words of the pixels
// it held, which start-up copies into the work frames along with the rest.
TEST(ConvertPicture, Rgb565LeavesWordsInTheBackHalf) {
  common::Rng rng = common::rng_seeded(1);
  Picture picture = load_ok(rgba_png({{255, 255, 255, 255}, {0, 0, 0, 0}, {0x11, 0x22, 0x33, 0x44}, {1, 2, 3, 4}}, 2));
  fx2d::convert_picture(picture, fx2d::PICTURE_RGB565, rng);
  EXPECT_EQ(0xFFFF, pixel565(picture, 0));
  EXPECT_EQ(0x0000, pixel565(picture, 1));
  EXPECT_EQ(0x1106, pixel565(picture, 2));
  EXPECT_EQ(0x0000, pixel565(picture, 3));
  EXPECT_EQ(0x44112233u, word32(picture, 2));
  EXPECT_EQ(0x04010203u, word32(picture, 3));
  EXPECT_EQ(16u, picture.pixel_bytes);
}

// A field already at full brightness blocks the step for the whole pixel, whatever the draw.
TEST(ConvertPicture, NoiseNeverBrightensAFullField) {
  common::Rng rng = common::rng_seeded(1);
  const std::array<uint8_t, 4> full_fields[] = {{248, 100, 100, 255}, {100, 252, 100, 255}, {100, 100, 255, 0}};
  for (const auto& colour : full_fields) {
    SCOPED_TRACE(testing::Message() << int(colour[0]) << " " << int(colour[1]) << " " << int(colour[2]));
    const std::vector<std::array<uint8_t, 4>> pixels(64, colour);
    Picture plain = load_ok(rgba_png(pixels, 8));
    Picture noisy = load_ok(rgba_png(pixels, 8));
    fx2d::convert_picture(plain, fx2d::PICTURE_RGB565, rng);
    rng = common::rng_seeded(3);
    fx2d::convert_picture(noisy, fx2d::PICTURE_RGB565_NOISE, rng);
    for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixel565(plain, i), pixel565(noisy, i)) << i;
  }
}

// Grey (128, 128, 128) is 0x8430 with the flag; a step brighter in every field it is 0x8C71.
// Full-red pixels in between take their draw too, so pixel 2k + 1 follows draw 2k + 1.
TEST(ConvertPicture, NoiseBrightensWhereTheDrawAllowsIt) {
  std::vector<std::array<uint8_t, 4>> pixels;
  for (int i = 0; i < 256; ++i) pixels.push_back(i % 2 == 0 ? std::array<uint8_t, 4>{255, 0, 0, 255}
                                                            : std::array<uint8_t, 4>{128, 128, 128, 255});
  for (uint8_t mode : {fx2d::PICTURE_RGB565_NOISE, uint8_t{7}}) {
    SCOPED_TRACE(int(mode));
    Picture picture = load_ok(rgba_png(pixels, 16));
    common::Rng rng = common::rng_seeded(11);
    std::vector<int32_t> draws(pixels.size() + 1);
    for (auto& d : draws) d = common::rng_next(rng);
    rng = common::rng_seeded(11);
    fx2d::convert_picture(picture, mode, rng);
    int brightened = 0;
    for (std::size_t i = 1; i < pixels.size(); i += 2) {
      const bool step = (draws[i] & 3) == 0;
      brightened += step;
      ASSERT_EQ(step ? 0x8C71 : 0x8430, pixel565(picture, i)) << i;
      ASSERT_EQ(0xF820, pixel565(picture, i - 1)) << i - 1;
    }
    EXPECT_GT(brightened, 10);  // about one in four of 128
    EXPECT_EQ(draws.back(), common::rng_next(rng));  // one draw per pixel, no more
  }
}

TEST(ConvertPicture, LeavesPicturesThatAreNot8BitRgbaAlone) {
  common::Rng rng = common::rng_seeded(1);
  PngImage grey{4, 2, PNG_COLOR_TYPE_GRAY, 8, {1, 2, 3, 4, 5, 6, 7, 8}};
  PngImage wide{2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  for (const PngImage& image : {grey, wide}) {
    SCOPED_TRACE(image.bit_depth);
    Picture picture = load_ok(encode_png(image));
    const std::vector<uint8_t> before(picture.pixels, picture.pixels + picture.pixel_bytes);
    for (uint8_t mode : {fx2d::PICTURE_KEEP_ARGB32, fx2d::PICTURE_RGB565_NOISE, fx2d::PICTURE_RGB565}) {
      fx2d::convert_picture(picture, mode, rng);
    }
    EXPECT_EQ(before, std::vector<uint8_t>(picture.pixels, picture.pixels + picture.pixel_bytes));
  }
  Picture empty;
  fx2d::convert_picture(empty, fx2d::PICTURE_RGB565, rng);
  EXPECT_EQ(nullptr, empty.pixels);
}

// ---- loading ----

TEST(LoadPicture, RgbaRowsArriveAsStored) {
  std::vector<std::array<uint8_t, 4>> pixels;
  for (int i = 0; i < 12; ++i) pixels.push_back({uint8_t(i), uint8_t(10 * i), uint8_t(255 - i), uint8_t(20 * i)});
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    PngImage image{4, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
    image.interlaced = interlaced;
    for (const auto& p : pixels) image.rows.insert(image.rows.end(), p.begin(), p.end());
    Picture picture = load_ok(encode_png(image));
    EXPECT_EQ(common::FORMAT_RGBA, picture.format);
    EXPECT_EQ(4, picture.width);
    EXPECT_EQ(3, picture.height);
    EXPECT_EQ(8, picture.bit_depth);
    ASSERT_EQ(48u, picture.pixel_bytes);
    EXPECT_EQ(image.rows, std::vector<uint8_t>(picture.pixels, picture.pixels + 48));
  }
}

TEST(LoadPicture, PaletteGreyAndOtherFormats) {
  PngImage palette{3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 2, 1, 0}};
  palette.palette = {{255, 0, 0}, {0, 128, 0}, {1, 2, 3}};
  Picture p = load_ok(encode_png(palette));
  EXPECT_EQ(common::FORMAT_PALETTE, p.format);
  ASSERT_EQ(6u, p.pixel_bytes);
  EXPECT_EQ(palette.rows, std::vector<uint8_t>(p.pixels, p.pixels + 6));
  EXPECT_EQ((std::array<uint8_t, 3>{255, 0, 0}), p.palette[0]);
  EXPECT_EQ((std::array<uint8_t, 3>{0, 128, 0}), p.palette[1]);
  EXPECT_EQ((std::array<uint8_t, 3>{1, 2, 3}), p.palette[2]);
  EXPECT_EQ((std::array<uint8_t, 3>{0, 0, 0}), p.palette[3]);

  Picture g = load_ok(encode_png(PngImage{3, 2, PNG_COLOR_TYPE_GRAY, 8, {9, 8, 7, 6, 5, 4}}));
  EXPECT_EQ(common::FORMAT_GREY, g.format);
  ASSERT_EQ(6u, g.pixel_bytes);
  EXPECT_EQ((std::vector<uint8_t>{9, 8, 7, 6, 5, 4}), std::vector<uint8_t>(g.pixels, g.pixels + 6));

  Picture rgb = load_ok(encode_png(PngImage{2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}}));
  EXPECT_EQ(common::FORMAT_RGB, rgb.format);
  EXPECT_EQ(6u, rgb.pixel_bytes);

  // Grey with alpha keeps one byte per pixel: the front of each stored row.
  Picture ga = load_ok(encode_png(PngImage{2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 2, 3, 4, 5, 6, 7, 8}}));
  EXPECT_EQ(common::FORMAT_OTHER, ga.format);
  ASSERT_EQ(4u, ga.pixel_bytes);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 5, 6}), std::vector<uint8_t>(ga.pixels, ga.pixels + 4));
}

// A 1-bit row of 16 pixels is 2 bytes: copied whole, the rest of the 16-byte row is zero,
// and nothing past the stored row is read.
TEST(LoadPicture, RowsShorterThanOneBytePerPixelAreZeroFilled) {
  Picture p = load_ok(encode_png(PngImage{16, 2, PNG_COLOR_TYPE_GRAY, 1, {0xA5, 0x0F, 0xFF, 0x01}}));
  EXPECT_EQ(common::FORMAT_GREY, p.format);
  EXPECT_EQ(1, p.bit_depth);
  ASSERT_EQ(32u, p.pixel_bytes);
  std::vector<uint8_t> want(32, 0);
  want[0] = 0xA5;
  want[1] = 0x0F;
  want[16] = 0xFF;
  want[17] = 0x01;
  EXPECT_EQ(want, std::vector<uint8_t>(p.pixels, p.pixels + 32));
}

// Rewrites the width and height of the header chunk and its checksum, so only the declared
// size is wrong.
std::vector<uint8_t> with_declared_size(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  put32(16, width);
  put32(20, height);
  put32(29, uint32_t(crc32(crc32(0, nullptr, 0), png.data() + 12, 17)));  // over "IHDR" and its 13 bytes
  return png;
}

std::vector<uint8_t> flipped(std::vector<uint8_t> png, std::size_t at) {
  png.at(at) ^= 0x40;
  return png;
}

std::vector<uint8_t> cut(const std::vector<uint8_t>& png, std::size_t size) {
  return std::vector<uint8_t>(png.begin(), png.begin() + std::ptrdiff_t(size));
}

TEST(LoadPicture, DamagedDataFailsCleanly) {
  std::vector<std::array<uint8_t, 4>> pixels;
  for (int i = 0; i < 64; ++i) pixels.push_back({uint8_t(i * 3), uint8_t(i * 5), uint8_t(i * 7), 255});
  const std::vector<uint8_t> good = rgba_png(pixels, 8);
  ASSERT_GT(good.size(), 70u);
  const std::size_t idat_data = 41;  // 8 signature + 25 IHDR + 8 chunk head of the first IDAT
  ASSERT_EQ(0, std::memcmp(good.data() + 37, "IDAT", 4)) << "the writer put a chunk before IDAT";

  struct Damage {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Damage damages[] = {
      {"zero size", {}},
      {"wrong signature", flipped(good, 1)},
      {"signature only", cut(good, 8)},
      {"cut inside the header", cut(good, 20)},
      {"cut after the header", cut(good, 33)},
      {"cut inside the image data", cut(good, good.size() / 2)},
      {"last byte missing", cut(good, good.size() - 1)},
      {"bad header checksum", flipped(good, 30)},
      {"bad image data checksum", flipped(good, idat_data + 2)},
      {"zero width", with_declared_size(good, 0, 8)},
      {"huge declared size", with_declared_size(good, 100000, 100000)},
      {"largest declared size", with_declared_size(good, 0x7FFFFFFF, 0x7FFFFFFF)},
      {"one side over the limit", with_declared_size(good, 8, fx2d::PICTURE_MAX_SIDE + 1)},
      {"size bigger than the data", with_declared_size(good, 8, 200)},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Picture picture;
    const common::LoadOutcome loaded = fx2d::load_picture_from_memory(d.bytes.data(), d.bytes.size(), picture);
    EXPECT_FALSE(loaded);
    EXPECT_STRNE("", loaded.why());
    EXPECT_EQ(nullptr, picture.pixels);
    EXPECT_EQ(0, picture.width);
  }
  Picture picture;
  EXPECT_STREQ("not a PNG file", fx2d::load_picture_from_memory(nullptr, 100, picture).why());
}

// A file of the signature and a header chunk only, declaring `width` x `height` 8-bit RGB.
std::vector<uint8_t> header_only_png(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) png.push_back(uint8_t(v >> (24 - 8 * i)));
  };
  put32(width);
  put32(height);
  png.insert(png.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
  put32(uint32_t(crc32(crc32(0, nullptr, 0), png.data() + 12, 17)));
  return png;
}

TEST(LoadPicture, TooLargeOrEmptyPictureIsRefusedNamingItsSizeAndTheLimit) {
  const struct {
    uint32_t width, height;
    const char* reason;
  } cases[] = {
      {5000, 5000, "the picture is 5000 x 5000 pixels, larger than the 1024 x 1024 a picture may be"},
      {1025, 1, "the picture is 1025 x 1 pixels, larger than the 1024 x 1024 a picture may be"},
      {3, 1025, "the picture is 3 x 1025 pixels, larger than the 1024 x 1024 a picture may be"},
      {0xFFFFFFFF, 0xFFFFFFFF,
       "the picture is 4294967295 x 4294967295 pixels, larger than the 1024 x 1024 a picture may be"},
      {0, 8, "the picture is 0 x 8 pixels: it has no pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::vector<uint8_t> png = header_only_png(c.width, c.height);
    Picture picture;
    const common::LoadOutcome loaded = fx2d::load_picture_from_memory(png.data(), png.size(), picture);
    EXPECT_FALSE(loaded);
    EXPECT_STREQ(c.reason, loaded.why());
    EXPECT_EQ(nullptr, picture.pixels);
  }
  // A header whose checksum is wrong is damaged, whatever size it declares: not named as a size.
  std::vector<uint8_t> damaged = header_only_png(5000, 5000);
  damaged.back() ^= 1;
  Picture picture;
  const common::LoadOutcome damaged_load = fx2d::load_picture_from_memory(damaged.data(), damaged.size(), picture);
  EXPECT_FALSE(damaged_load);
  EXPECT_STRNE("", damaged_load.why());
  EXPECT_EQ(nullptr, std::strstr(damaged_load.why(), "5000")) << damaged_load.why();
  // Within the limit, the header alone is still no picture (the library says why).
  const std::vector<uint8_t> small = header_only_png(8, 8);
  const common::LoadOutcome small_load = fx2d::load_picture_from_memory(small.data(), small.size(), picture);
  EXPECT_FALSE(small_load);
  EXPECT_STRNE("", small_load.why());
  EXPECT_EQ(nullptr, std::strstr(small_load.why(), "the picture is")) << small_load.why();
}

// A refusal's reason is its own load's: a later load, taken or refused, leaves it as it was.
TEST(LoadPicture, EachLoadKeepsItsOwnReason) {
  const std::vector<uint8_t> large = header_only_png(5000, 5000);
  const std::vector<uint8_t> empty = header_only_png(0, 8);
  Picture picture;
  const common::LoadOutcome first = fx2d::load_picture_from_memory(large.data(), large.size(), picture);
  const common::LoadOutcome second = fx2d::load_picture_from_memory(empty.data(), empty.size(), picture);
  load_ok(rgba_png({{1, 2, 3, 4}}));
  EXPECT_STREQ("the picture is 5000 x 5000 pixels, larger than the 1024 x 1024 a picture may be", first.why());
  EXPECT_STREQ("the picture is 0 x 8 pixels: it has no pixels", second.why());
}

TEST(LoadPicture, SideLimitIsInclusive) {
  PngImage at_limit{uint32_t(fx2d::PICTURE_MAX_SIDE), 1, PNG_COLOR_TYPE_GRAY, 8,
                    std::vector<uint8_t>(std::size_t(fx2d::PICTURE_MAX_SIDE), 7)};
  Picture picture = load_ok(encode_png(at_limit));
  EXPECT_EQ(fx2d::PICTURE_MAX_SIDE, picture.width);
}

TEST(LoadPicture, ReadsFilesThroughTheSameDecoder) {
  const std::string path = testing::TempDir() + "vk_picture_test.png";
  const std::vector<uint8_t> bytes = rgba_png({{1, 2, 3, 4}, {5, 6, 7, 8}});
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  Picture picture;
  const common::LoadOutcome loaded = fx2d::load_picture(path.c_str(), picture);
  ASSERT_TRUE(loaded) << loaded.why();
  EXPECT_EQ(2, picture.width);
  EXPECT_EQ(5, picture.pixels[4]);
  std::remove(path.c_str());

  Picture missing;
  const common::LoadOutcome absent = fx2d::load_picture((path + ".absent").c_str(), missing);
  EXPECT_FALSE(absent);
  EXPECT_STREQ("cannot be opened: No such file or directory", absent.why());
  EXPECT_EQ(nullptr, missing.pixels);
}

// The PNG test suite: x* files are damaged and must fail; every other file must load.
TEST(LoadPicture, PngSuite) {
  const std::filesystem::path dir = std::filesystem::path(VK_SHARED_DIR) / "pngsuite";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no PNG test suite at " << dir;
  int good = 0;
  int damaged = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() != ".png") continue;
    SCOPED_TRACE(name);
    Picture picture;
    const common::LoadOutcome loaded = fx2d::load_picture(file.path().c_str(), picture);
    if (name[0] == 'x') {
      ++damaged;
      EXPECT_FALSE(loaded);
    } else {
      ++good;
      EXPECT_TRUE(loaded) << loaded.why();
      if (loaded) {
        const std::size_t bytes_per_pixel = picture.format == common::FORMAT_RGBA  ? 4
                                            : picture.format == common::FORMAT_RGB ? 3
                                                                                   : 1;
        EXPECT_EQ(std::size_t(picture.width) * std::size_t(picture.height) * bytes_per_pixel, picture.pixel_bytes);
        EXPECT_NE(nullptr, fx2d::picture_shape_error(2, picture));  // none of them is 320 x 240
      }
    }
  }
  EXPECT_GT(good, 100);
  EXPECT_GT(damaged, 5);
}

// ---- start-up shape check ----

Picture shaped(int32_t width, int32_t height, int32_t format = common::FORMAT_RGBA, int32_t bit_depth = 8,
               std::size_t bytes_per_pixel = 4) {
  Picture p;
  p.format = format;
  p.width = width;
  p.height = height;
  p.bit_depth = bit_depth;
  p.pixel_bytes = std::size_t(width) * std::size_t(height) * bytes_per_pixel;
  p.storage = std::make_unique<uint8_t[]>(p.pixel_bytes);
  p.pixels = p.storage.get();
  return p;
}

struct ShapeCase {
  const char* name;
  int index;
  int32_t width, height, format, bit_depth;
  std::size_t bytes_per_pixel;
  bool fits;
};

const ShapeCase shape_cases[] = {
    {"overlay 320 x 240", 9, 320, 240, common::FORMAT_RGBA, 8, 4, true},
    {"32-bit source 320 x 240", 7, 320, 240, common::FORMAT_RGBA, 8, 4, true},
    {"overlay one column short", 9, 319, 240, common::FORMAT_RGBA, 8, 4, false},
    {"overlay one row too many", 3, 320, 241, common::FORMAT_RGBA, 8, 4, false},
    {"circle32 at its size", 0, 351, 271, common::FORMAT_RGBA, 8, 4, true},
    {"circle32 larger", 0, 400, 300, common::FORMAT_RGBA, 8, 4, true},
    {"circle32 a column short", 0, 350, 271, common::FORMAT_RGBA, 8, 4, false},
    {"circle32 a row short", 0, 351, 270, common::FORMAT_RGBA, 8, 4, false},
    {"circle34 at its size", 1, 353, 273, common::FORMAT_RGBA, 8, 4, true},
    {"circle34 at circle32's size", 1, 351, 271, common::FORMAT_RGBA, 8, 4, false},
    {"circle tile at 320 x 240", 0, 320, 240, common::FORMAT_RGBA, 8, 4, false},
    {"palette picture", 12, 320, 240, common::FORMAT_PALETTE, 8, 1, false},
    {"RGB picture", 12, 320, 240, common::FORMAT_RGB, 8, 3, false},
    {"16-bit RGBA", 12, 320, 240, common::FORMAT_RGBA, 16, 4, false},
    {"buffer too small", 12, 320, 240, common::FORMAT_RGBA, 8, 2, false},
    {"index past the list", 16, 320, 240, common::FORMAT_RGBA, 8, 4, false},
    {"negative index", -1, 320, 240, common::FORMAT_RGBA, 8, 4, false},
};

TEST(PictureShape, AcceptsOnlyWhatTheShowReads) {
  for (const ShapeCase& c : shape_cases) {
    SCOPED_TRACE(c.name);
    const Picture p = shaped(c.width, c.height, c.format, c.bit_depth, c.bytes_per_pixel);
    const char* error = fx2d::picture_shape_error(c.index, p);
    if (c.fits) {
      EXPECT_EQ(nullptr, error) << error;
    } else {
      EXPECT_NE(nullptr, error);
    }
  }
}

TEST(PictureShape, LoadedShowSizedPictureFits) {
  PngImage image{320, 240, PNG_COLOR_TYPE_RGB_ALPHA, 8, std::vector<uint8_t>(320 * 240 * 4, 200)};
  const Picture picture = load_ok(encode_png(image));
  EXPECT_EQ(nullptr, fx2d::picture_shape_error(14, picture));
  EXPECT_NE(nullptr, fx2d::picture_shape_error(1, picture));
}

}  // namespace
