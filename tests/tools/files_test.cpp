// The tools' writers: a file appears under its name whole or not at all, WAV headers and
// samples byte for byte, PNG pixels back as they went in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>

#include "assets/png_codec.h"
#include "files/part_file.h"
#include "files/png_writer.h"
#include "files/wav_writer.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

uint32_t le32(const std::string& s, std::size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, std::size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

class ToolFiles : public tools_test::TempFolderTest {
 protected:
  ToolFiles() : TempFolderTest("vk-tool-files") {}
};

TEST(WavHeader, FieldsOfA16BitStereoFile) {
  // 1000 frames of 4 bytes at 44100 Hz: 4000 data bytes, 176400 bytes a second.
  const auto h = tools::wav_header(1000, 44100);
  const std::string s(h.begin(), h.end());
  EXPECT_EQ("RIFF", s.substr(0, 4));
  EXPECT_EQ(4036u, le32(s, 4));
  EXPECT_EQ("WAVEfmt ", s.substr(8, 8));
  EXPECT_EQ(16u, le32(s, 16));
  EXPECT_EQ(1u, le16(s, 20));  // PCM
  EXPECT_EQ(2u, le16(s, 22));
  EXPECT_EQ(44100u, le32(s, 24));
  EXPECT_EQ(176400u, le32(s, 28));
  EXPECT_EQ(4u, le16(s, 32));
  EXPECT_EQ(16u, le16(s, 34));
  EXPECT_EQ("data", s.substr(36, 4));
  EXPECT_EQ(4000u, le32(s, 40));
  // (4294967295 - 36) / 4 = 1073741814.75: the last whole frame whose RIFF size still fits.
  EXPECT_EQ(1073741814, tools::WAV_MAX_FRAMES);
}

TEST_F(ToolFiles, AWavAppearsWholeUnderItsNameOnlyWhenFinished) {
  const fs::path wav = dir / "out.wav";
  std::ofstream(wav) << "old";
  tools::WavWriter w;
  std::string error;
  ASSERT_TRUE(w.open(wav.string(), 22050, error)) << error;
  const int16_t first[] = {1, -2, 0x1234, -32768};
  const int16_t second[] = {32767, 0};
  ASSERT_TRUE(w.write(first, 2, error)) << error;
  ASSERT_TRUE(w.write(second, 1, error)) << error;
  EXPECT_EQ("old", read_all(wav));  // still the old file while the new one is written
  EXPECT_EQ((std::vector<std::string>{"out.wav", "out.wav.part"}), files());
  ASSERT_TRUE(w.finish(error)) << error;
  EXPECT_EQ(std::vector<std::string>{"out.wav"}, files());

  const std::string bytes = read_all(wav);
  ASSERT_EQ(44u + 12u, bytes.size());
  EXPECT_EQ(48u, le32(bytes, 4));
  EXPECT_EQ(22050u, le32(bytes, 24));
  EXPECT_EQ(12u, le32(bytes, 40));
  // Little-endian samples, as interleaved left and right.
  EXPECT_EQ(std::string("\x01\x00\xfe\xff\x34\x12\x00\x80\xff\x7f\x00\x00", 12), bytes.substr(44));
}

TEST_F(ToolFiles, AnAbandonedOrRefusedFileLeavesNothingAndTouchesNothing) {
  const fs::path wav = dir / "keep.wav";
  std::ofstream(wav) << "keep";
  {
    tools::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.open(wav.string(), 44100, error)) << error;
    const int16_t s[] = {5, 6};
    ASSERT_TRUE(w.write(s, 1, error)) << error;
  }  // dropped unfinished
  EXPECT_EQ("keep", read_all(wav));
  EXPECT_EQ(std::vector<std::string>{"keep.wav"}, files());

  struct Case {
    fs::path path;
    std::string says;
  };
  fs::create_directories(dir / "folder.png");
  const Case cases[] = {
      {dir / "folder.png", "folder.png is a folder"},
      {dir / "no" / "such.png", "cannot write " + (dir / "no" / "such.png").string() + ": No such file or directory"},
  };
  const std::vector<uint8_t> bytes = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(tools::write_file_whole(c.path.string(), bytes, error));
    EXPECT_NE(std::string::npos, error.find(c.says)) << error;
    tools::WavWriter w;
    error.clear();
    EXPECT_FALSE(w.open(c.path.string(), 44100, error));
    EXPECT_NE(std::string::npos, error.find(c.says)) << error;
  }
  EXPECT_EQ((std::vector<std::string>{"folder.png", "keep.wav"}), files());
}

TEST(PngWriter, PixelsComeBackAsTheyWentInAndTheSamePixelsGiveTheSameBytes) {
  struct Case {
    tools::PngColour colour;
    int pixel_bytes;
    uint8_t colour_type;  // byte 25 of the file, in the header
    int level;
  };
  const Case cases[] = {{tools::PngColour::rgb, 3, 2, tools::PNG_FASTEST},
                        {tools::PngColour::rgb, 3, 2, tools::PNG_SMALLEST},
                        {tools::PngColour::rgba, 4, 6, tools::PNG_SMALLEST}};
  constexpr int w = 5, h = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel_bytes * 10 + c.level);
    std::vector<uint8_t> pixels(std::size_t(w * h * c.pixel_bytes));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 + 11);
    std::string error;
    const std::vector<uint8_t> png = tools::encode_png(pixels, w, h, c.colour, c.level, error);
    ASSERT_GT(png.size(), 33u) << error;
    EXPECT_EQ(c.colour_type, png[25]);
    EXPECT_EQ(png, tools::encode_png(pixels, w, h, c.colour, c.level, error));
    assets::Image back;
    ASSERT_TRUE(assets::decode_png(png, back, error)) << error;
    ASSERT_EQ(w, back.width);
    ASSERT_EQ(h, back.height);
    for (int p = 0; p < w * h; ++p) {
      const uint8_t* in = &pixels[std::size_t(p * c.pixel_bytes)];
      const assets::Rgba8 out = back.pixels[std::size_t(p)];
      EXPECT_EQ((assets::Rgba8{in[0], in[1], in[2], c.pixel_bytes == 4 ? in[3] : uint8_t(255)}), out) << p;
    }
  }
}

// The generators read PNGs through the show's own reader: grey and palette files come out
// opaque RGBA, a 16-bit file is refused with the reason, not misread.
TEST(PngDecoder, GreyAndPaletteWidenToOpaqueRgbaAndSixteenBitsAreRefused) {
  struct Case {
    uint32_t format;
    bool read;
  };
  const Case cases[] = {{PNG_FORMAT_GRAY, true}, {PNG_FORMAT_RGB_COLORMAP, true}, {PNG_FORMAT_LINEAR_Y, false}};
  constexpr int w = 4, h = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = c.format;
    // Greys 0, 30, 60 ... (16-bit: the same in the high byte); as a palette, grey entries.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    std::vector<uint8_t> colormap(256 * 3);
    for (int i = 0; i < 256; ++i) colormap[std::size_t(i) * 3] = colormap[std::size_t(i) * 3 + 1] = colormap[std::size_t(i) * 3 + 2] = uint8_t(i);
    for (int i = 0; i < w * h; ++i) {
      if (c.format == PNG_FORMAT_LINEAR_Y)
        reinterpret_cast<uint16_t*>(pixels.data())[i] = uint16_t(i * 30 * 257);
      else
        pixels[std::size_t(i)] = uint8_t(i * 30);
    }
    if (c.format == PNG_FORMAT_RGB_COLORMAP) image.colormap_entries = 256;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0,
                                          c.format == PNG_FORMAT_RGB_COLORMAP ? colormap.data() : nullptr));
    std::vector<uint8_t> png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0,
                                          c.format == PNG_FORMAT_RGB_COLORMAP ? colormap.data() : nullptr));
    png.resize(size);
    assets::Image back;
    std::string error;
    ASSERT_EQ(c.read, assets::decode_png(png, back, error)) << error;
    if (!c.read) {
      EXPECT_NE(std::string::npos, error.find("16-bit")) << error;
      continue;
    }
    ASSERT_EQ(w, back.width);
    ASSERT_EQ(h, back.height);
    for (int i = 0; i < w * h; ++i) {
      const uint8_t g = uint8_t(i * 30);
      EXPECT_EQ((assets::Rgba8{g, g, g, 255}), back.pixels[std::size_t(i)]) << i;
    }
  }
}

TEST(PngWriter, PixelsThatDoNotFillTheSizeAreRefused) {
  const std::vector<uint8_t> six(6, 0);
  struct Case {
    int width, height;
    tools::PngColour colour;
    int level;
  };
  const Case cases[] = {{2, 1, tools::PngColour::rgba, 9}, {3, 1, tools::PngColour::rgb, 9},
                        {0, 2, tools::PngColour::rgb, 9},  {2, 1, tools::PngColour::rgb, 10},
                        {2, 1, tools::PngColour::rgb, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " level " << c.level);
    std::string error;
    EXPECT_TRUE(tools::encode_png(six, c.width, c.height, c.colour, c.level, error).empty());
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(tools::encode_png(six, 2, 1, tools::PngColour::rgb, 9, error).empty()) << error;
}

}  // namespace
