// The tools' writers: a file appears under its name whole or not at all, WAV headers and
// samples byte for byte, PNG pixels back as they went in.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include "assets/png_codec.h"
#include "files/commit.h"
#include "files/file_identity.h"
#include "files/part_file.h"
#include "files/png_writer.h"
#include "files/wav_writer.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

using tools_test::read_all;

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
  const std::vector<std::string> during = files();
  ASSERT_EQ(2u, during.size());
  EXPECT_EQ("out.wav", during[0]);
  // A temporary of this run's own beside it, named after it.
  EXPECT_EQ(0u, during[1].find("out.wav.")) << during[1];
  EXPECT_EQ(during[1].size() - 5, during[1].rfind(".part")) << during[1];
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

mode_t permissions(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What a name leads to decides how it is written: a regular file or a new name through a
// temporary renamed into place (keeping an existing file's permissions), a device or a FIFO
// in place and never replaced, a symbolic link's target instead of the link.
TEST_F(ToolFiles, WhatANameLeadsToDecidesHowItIsWritten) {
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  std::string error;

  // A regular file keeps its permissions; a new one gets the usual ones.
  const fs::path kept = dir / "kept.bin";
  std::ofstream(kept) << "old";
  ASSERT_EQ(0, ::chmod(kept.c_str(), 0640));
  ASSERT_TRUE(tools::write_file_whole(kept.string(), bytes, error)) << error;
  EXPECT_EQ("new", read_all(kept));
  EXPECT_EQ(0640u, permissions(kept));
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(tools::write_file_whole((dir / "fresh.bin").string(), bytes, error)) << error;
  ::umask(mask);
  EXPECT_EQ(0644u, permissions(dir / "fresh.bin"));

  // A character device made here (the same kind as /dev/null): written, still a device.
  const fs::path device = dir / "null";
  ASSERT_EQ(0, ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3))) << std::strerror(errno);
  ASSERT_TRUE(tools::write_file_whole(device.string(), bytes, error)) << error;
  struct stat st {};
  ASSERT_EQ(0, ::lstat(device.c_str(), &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(makedev(1, 3), st.st_rdev);

  // A FIFO: its reader gets the bytes, and it stays a FIFO.
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::string from_pipe;
  std::thread reader([&] { from_pipe = read_all(fifo); });
  const bool to_pipe = tools::write_file_whole(fifo.string(), bytes, error);
  reader.join();
  EXPECT_TRUE(to_pipe) << error;
  EXPECT_EQ("new", from_pipe);
  ASSERT_EQ(0, ::lstat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // A symbolic link (relative, through a second link): the target is written, the links stay.
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real" / "target.bin") << "old";
  fs::create_symlink("real/target.bin", dir / "link1");
  fs::create_symlink("link1", dir / "link2");
  ASSERT_TRUE(tools::write_file_whole((dir / "link2").string(), bytes, error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link1"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2"));
  EXPECT_EQ("new", read_all(dir / "real" / "target.bin"));
  // A link to a name not there yet makes the file it names.
  fs::create_symlink("real/later.bin", dir / "dangling");
  ASSERT_TRUE(tools::write_file_whole((dir / "dangling").string(), bytes, error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ("new", read_all(dir / "real" / "later.bin"));
  EXPECT_EQ((std::vector<std::string>{"later.bin", "target.bin"}),
            [&] {
              std::vector<std::string> names;
              for (const auto& e : fs::directory_iterator(dir / "real")) names.push_back(e.path().filename().string());
              std::sort(names.begin(), names.end());
              return names;
            }());

  // A loop of links and an empty name are refused, and write nothing.
  fs::create_symlink("loop_b", dir / "loop_a");
  fs::create_symlink("loop_a", dir / "loop_b");
  EXPECT_FALSE(tools::write_file_whole((dir / "loop_a").string(), bytes, error));
  EXPECT_NE(std::string::npos, error.find("too many levels of symbolic links")) << error;
  EXPECT_FALSE(tools::write_file_whole("", bytes, error));
  EXPECT_EQ("no file name given", error);
  EXPECT_EQ((std::vector<std::string>{"dangling", "fresh.bin", "kept.bin", "link1", "link2", "loop_a", "loop_b",
                                      "null", "pipe", "real"}),
            files());
}

// The longest name a folder takes still gets its temporary (whose own name is cut to fit),
// and an error names the file asked for, not the temporary.
TEST_F(ToolFiles, TheLongestLegalNameIsWrittenAndErrorsNameTheFileAskedFor) {
  const std::string name = std::string(251, 'x') + ".wav";
  ASSERT_EQ(255u, name.size());
  std::string error;
  ASSERT_TRUE(tools::write_file_whole((dir / name).string(), std::vector<uint8_t>{1, 2}, error)) << error;
  EXPECT_EQ(std::vector<std::string>{name}, files());
  std::string temporary;
  EXPECT_EQ("", tools::make_temporary((dir / name).string(), ".video.mkv", temporary));
  EXPECT_LE(fs::path(temporary).filename().string().size(), 255u);
  EXPECT_EQ(dir.string(), fs::path(temporary).parent_path().string());

  const fs::path missing = dir / "no" / name;
  EXPECT_FALSE(tools::write_file_whole(missing.string(), std::vector<uint8_t>{1}, error));
  EXPECT_EQ("cannot write " + missing.string() + ": No such file or directory", error);
}

// Two writers of one name at once: each writes a temporary of its own, and the one that
// finishes last is the file, whole.
TEST_F(ToolFiles, TwoWritersOfOneNameNeverMix) {
  const fs::path out = dir / "both.wav";
  tools::WavWriter first, second;
  std::string error;
  ASSERT_TRUE(first.open(out.string(), 44100, error)) << error;
  ASSERT_TRUE(second.open(out.string(), 44100, error)) << error;
  const std::vector<int16_t> ones(2000, 1), twos(1000, 2);
  ASSERT_TRUE(first.write(ones.data(), 1000, error)) << error;
  ASSERT_TRUE(second.write(twos.data(), 500, error)) << error;
  ASSERT_TRUE(second.finish(error)) << error;
  EXPECT_EQ(44u + 2000u, read_all(out).size());
  ASSERT_TRUE(first.finish(error)) << error;
  const std::string bytes = read_all(out);
  ASSERT_EQ(44u + 4000u, bytes.size());
  EXPECT_EQ(2000, std::count(bytes.begin() + 44, bytes.end(), '\0'));  // the first writer's samples of 1, whole
  EXPECT_EQ(2000, std::count(bytes.begin() + 44, bytes.end(), '\x01'));
  EXPECT_EQ(std::vector<std::string>{"both.wav"}, files());
}

// A WAV written to a pipe cannot go back for its sizes: they stay at their largest, and the
// samples arrive as they are.
TEST_F(ToolFiles, AWavThroughAPipeCarriesTheLargestSizes) {
  const fs::path fifo = dir / "wav-pipe";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::string got;
  std::thread reader([&] { got = read_all(fifo); });
  tools::WavWriter w;
  std::string error;
  const int16_t s[] = {0x0102, -1};
  const bool ok = w.open(fifo.string(), 44100, error) && w.write(s, 1, error) && w.finish(error);
  reader.join();
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(48u, got.size());
  EXPECT_EQ(0xFFFFFFFFu, le32(got, 4));
  EXPECT_EQ(0xFFFFFFFFu, le32(got, 40));
  EXPECT_EQ(std::string("\x02\x01\xff\xff", 4), got.substr(44));
}

// Inputs are told by identity: a second name (hard link) or a link to an input is the input.
TEST_F(ToolFiles, AnOutputIsAnInputByItsIdentityNotItsName) {
  std::ofstream(dir / "song.mod") << "module";
  fs::create_hard_link(dir / "song.mod", dir / "alias.mod");
  fs::create_symlink("song.mod", dir / "link.wav");
  const std::vector<std::string> inputs = {(dir / "other").string(), (dir / "song.mod").string()};
  for (const char* name : {"song.mod", "alias.mod", "link.wav"}) {
    SCOPED_TRACE(name);
    const std::string* hit = tools::output_is_input((dir / name).string(), inputs);
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(&inputs[1], hit);
  }
  EXPECT_EQ(nullptr, tools::output_is_input((dir / "new.wav").string(), inputs));
  EXPECT_EQ(nullptr, tools::output_is_input((dir / ".." / "elsewhere.wav").string(), inputs));
}

// Where the file is opened, not only before: a name the tool makes itself is never a link,
// no output is a run's input however it is reached, a link another user planted in a shared
// sticky folder is not followed, and a read-only file is replaced only when asked.
TEST_F(ToolFiles, EachFileIsCheckedWhereItIsOpened) {
  std::ofstream(dir / "song.mod") << "module";
  const std::vector<tools::InputFile> inputs = tools::input_files(std::vector<std::string>{(dir / "song.mod").string()});
  ASSERT_EQ(1u, inputs.size());
  tools::OutputRules own;
  own.follow_links = false;
  own.inputs = inputs;
  tools::OutputRules given;
  given.inputs = inputs;
  fs::create_symlink("song.mod", dir / "frame.png");
  std::ofstream(dir / "other.txt") << "other";
  fs::create_symlink("other.txt", dir / "still.png");
  const fs::path shared = dir / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(0, ::chmod(shared.c_str(), 01777));
  std::ofstream(dir / "roots.wav") << "root's";
  fs::create_symlink("../roots.wav", shared / "render.wav");
  ASSERT_EQ(0, ::lchown((shared / "render.wav").c_str(), 4321, 4321)) << "needs root";
  std::ofstream(dir / "locked.wav") << "locked";
  ASSERT_EQ(0, ::chmod((dir / "locked.wav").c_str(), 0444));
  struct Case {
    fs::path path;
    const tools::OutputRules* rules;
    const char* says;  // "" where it is written
  };
  tools::OutputRules forced = given;
  forced.replace_read_only = true;
  const Case cases[] = {
      {dir / "frame.png", &own, "is a symbolic link where this tool writes a file of its own"},
      {dir / "still.png", &own, "is a symbolic link where this tool writes a file of its own"},
      {dir / "frame.png", &given, "leads to " },
      {dir / "song.mod", &given, "which this run reads"},
      {shared / "render.wav", &given, "owned by another user: not followed"},
      {dir / "locked.wav", &given, "locked.wav is read-only; pass --force to replace it"},
      {dir / "locked.wav", &forced, ""},
      {dir / "still.png", &given, ""},
  };
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + (c.rules == &own ? " (own name)" : ""));
    std::string error;
    const bool written = tools::write_file_whole(c.path.string(), bytes, error, *c.rules);
    EXPECT_EQ(std::string(c.says).empty(), written) << error;
    EXPECT_NE(std::string::npos, error.find(c.says)) << error;
  }
  EXPECT_EQ("module", read_all(dir / "song.mod"));
  EXPECT_EQ("root's", read_all(dir / "roots.wav"));
  EXPECT_EQ("new", read_all(dir / "locked.wav"));
  EXPECT_EQ(0444u, permissions(dir / "locked.wav"));
  EXPECT_EQ("new", read_all(dir / "other.txt"));  // a name given by the user: its link is followed
  EXPECT_TRUE(fs::is_symlink(dir / "still.png"));
}

// An output reached through a link gets its temporary beside the link's target, so that the
// rename stays on one file system.
TEST_F(ToolFiles, TheTemporaryOfALinkedOutputIsBesideItsTarget) {
  fs::create_directories(dir / "sub");
  fs::create_symlink("sub/real.wav", dir / "link.wav");
  tools::WavWriter w;
  std::string error;
  ASSERT_TRUE(w.open((dir / "link.wav").string(), 44100, error)) << error;
  std::vector<std::string> in_sub;
  for (const auto& e : fs::directory_iterator(dir / "sub")) in_sub.push_back(e.path().filename().string());
  ASSERT_EQ(1u, in_sub.size());
  EXPECT_EQ(0u, in_sub[0].find("real.wav.")) << in_sub[0];
  EXPECT_EQ((std::vector<std::string>{"link.wav", "sub"}), files());
  ASSERT_TRUE(w.finish(error)) << error;
  EXPECT_EQ(44u, fs::file_size(dir / "sub" / "real.wav"));
}

// A rename into place that fails (the name is a mount point) is a failure: the old file stays
// and no temporary is left. Several outputs put in place together: when one cannot be, every
// other keeps its old file.
TEST_F(ToolFiles, AFailedRenameLeavesTheOldFilesAndNoTemporary) {
  std::ofstream(dir / "old.wav") << "old";
  std::ofstream(dir / "cover") << "cover";
  if (::mount((dir / "cover").c_str(), (dir / "old.wav").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here (" << std::strerror(errno) << "): needs root";
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  std::string error;
  EXPECT_FALSE(tools::write_file_whole((dir / "old.wav").string(), bytes, error));
  EXPECT_NE(std::string::npos, error.find("cannot rename the temporary file to " + (dir / "old.wav").string()))
      << error;
  EXPECT_EQ("cover", read_all(dir / "old.wav"));
  EXPECT_EQ((std::vector<std::string>{"cover", "old.wav"}), files());

  // Together: first.wav would be replaced, but old.wav cannot be, so neither is.
  std::ofstream(dir / "first.wav") << "first";
  tools::Commit commit;
  for (const char* name : {"first.wav", "new.wav", "old.wav"}) {
    tools::PartFile f;
    ASSERT_TRUE(f.open((dir / name).string(), error)) << error;
    ASSERT_TRUE(f.write(bytes.data(), bytes.size(), error)) << error;
    ASSERT_TRUE(f.finish_into(commit, error)) << error;
  }
  error = commit.run();
  EXPECT_NE(std::string::npos, error.find("cannot rename the temporary file to " + (dir / "old.wav").string()))
      << error;
  ::umount2((dir / "old.wav").c_str(), MNT_DETACH);
  EXPECT_EQ("first", read_all(dir / "first.wav"));
  EXPECT_EQ("old", read_all(dir / "old.wav"));
  EXPECT_EQ((std::vector<std::string>{"cover", "first.wav", "old.wav"}), files());
}

// Identity is device and inode: a file on another file system with an input's inode number
// is not that input.
TEST_F(ToolFiles, OneInodeNumberOnTwoFileSystemsIsTwoFiles) {
  const fs::path a = dir / "a", b = dir / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  if (::mount("vk-files-a", a.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "): needs root";
  ASSERT_EQ(0, ::mount("vk-files-b", b.c_str(), "tmpfs", 0, "size=1m"));
  std::ofstream(a / "input.mod") << "module";
  std::ofstream(b / "output.wav") << "old";
  struct stat in {}, out {};
  ASSERT_EQ(0, ::stat((a / "input.mod").c_str(), &in));
  ASSERT_EQ(0, ::stat((b / "output.wav").c_str(), &out));
  const bool same_number = in.st_ino == out.st_ino;
  const std::vector<std::string> inputs = {(a / "input.mod").string()};
  const std::string* hit = tools::output_is_input((b / "output.wav").string(), inputs);
  const std::vector<tools::InputFile> identities = tools::input_files(inputs);
  tools::OutputRules rules;
  rules.inputs = identities;
  std::string error;
  const bool written = tools::write_file_whole((b / "output.wav").string(), std::vector<uint8_t>{'n'}, error, rules);
  ::umount2(a.c_str(), MNT_DETACH);
  ::umount2(b.c_str(), MNT_DETACH);
  if (!same_number) GTEST_SKIP() << "the two file systems numbered their first files apart";
  EXPECT_EQ(nullptr, hit);
  EXPECT_TRUE(written) << error;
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
