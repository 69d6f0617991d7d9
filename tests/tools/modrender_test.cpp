// modrender: where the song's first pass ends and why, what --seconds takes, and the tool's
// answers to careless command lines and hostile files (run as a program).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music/module_builder.h"
#include "music/music.h"
#include "render.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using music_test::ModuleBuilder;
using music_test::NO_NOTE;

// Frames per row at the default speed 6 and tempo 125: 6 ticks of 882 frames.
constexpr int64_t ROW_FRAMES = 6 * 882;

struct Rendered {
  modrender::Stop stop;
  int64_t frames;
  music::RowStart end_row;
  std::size_t rows;
};

Rendered render(std::vector<uint8_t> image, int64_t limit_frames, bool to_song_end) {
  music::Music tune;
  EXPECT_EQ(1, music::music_start_alone(tune, modrender::RATE, image.data(), image.size())) << music::music_error(tune);
  modrender::Renderer r(tune);
  r.start(limit_frames, to_song_end);
  std::array<int16_t, modrender::CHUNK_FRAMES * 2> buffer;
  while (r.next(buffer) > 0) {
  }
  return {r.stopped_by(), r.frames(), r.end_row(), r.rows().size()};
}

TEST(ModRender, FirstPassEndsAtARevisitOrAtARowThatStopsTheTickCounter) {
  struct Case {
    const char* name;
    ModuleBuilder module;
    bool to_song_end;
    modrender::Stop stop;
    int64_t frames;
    int32_t end_order, end_row;
  };
  ModuleBuilder two_orders;
  two_orders.song({0, 1});
  ModuleBuilder held;  // speed 0 on order 1 row 5: that row is held for ever
  held.song({0, 1}).cell(1, 5, 2, 0, NO_NOTE, 0xF, 0x00);
  ModuleBuilder held_at_once;
  held_at_once.song({0}).cell(0, 0, 0, 0, NO_NOTE, 0xF, 0x00);
  ModuleBuilder back;  // order 1 row 10 jumps back to order 0
  back.song({0, 1}).cell(1, 10, 1, 0, NO_NOTE, 0xB, 0x00);
  // Rows 1 and 2 both loop back to row 0 on one channel, sharing its count: row 2 arms it,
  // row 1 runs it out, row 2 arms it again.
  ModuleBuilder endless_loop;
  endless_loop.song({0}).cell(0, 1, 0, 0, NO_NOTE, 0xE, 0x61).cell(0, 2, 0, 0, NO_NOTE, 0xE, 0x61);
  ModuleBuilder loop_once;
  loop_once.song({0}).cell(0, 1, 0, 0, NO_NOTE, 0xE, 0x61);
  const int64_t limit = 600 * ROW_FRAMES;
  const Case cases[] = {
      {"song ends and restarts", two_orders, true, modrender::Stop::song_end, 128 * ROW_FRAMES, 0, 0},
      {"held row", held, true, modrender::Stop::stalled_row, 69 * ROW_FRAMES, 1, 5},
      {"held from the first row", held_at_once, true, modrender::Stop::stalled_row, 0, 0, 0},
      {"jump back", back, true, modrender::Stop::song_end, 75 * ROW_FRAMES, 0, 0},
      // Rows 0 1 0 1 2, then row 0 with the loop count it had the second time: for ever.
      {"pattern loop that never runs out", endless_loop, true, modrender::Stop::song_end, 5 * ROW_FRAMES, 0, 0},
      // Rows 0 1 0 1 2 3 ...: a loop that runs out is played through, to the song's end.
      {"pattern loop that runs out", loop_once, true, modrender::Stop::song_end, 66 * ROW_FRAMES, 0, 0},
      // With a length given, the held row is rendered for all of it (the replayer's rule).
      {"held row, length given", held, false, modrender::Stop::limit, limit, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered r = render(c.module.build(), limit, c.to_song_end);
    EXPECT_EQ(c.stop, r.stop);
    EXPECT_EQ(c.frames, r.frames);
    if (c.stop != modrender::Stop::limit) {
      EXPECT_EQ(c.end_order, r.end_row.order);
      EXPECT_EQ(c.end_row, r.end_row.row);
    }
  }
}

TEST(ModRender, SecondsArePlainDecimalNumbersUpToWhatAWavHolds) {
  struct Case {
    const char* text;
    bool ok;
    double seconds;
  };
  const Case cases[] = {
      {"90", true, 90.0},     {"2.5", true, 2.5},     {"0", true, 0.0},      {".5", true, 0.5},
      {"7.", true, 7.0},      {"24347", true, 24347}, {"24347.9", false, 0}, {"24348", false, 0},
      {"0x10", false, 0},     {" 5", false, 0},       {"5 ", false, 0},      {"+5", false, 0},
      {"-1", false, 0},       {"inf", false, 0},      {"nan", false, 0},     {"1e3", false, 0},
      {"1e300", false, 0},    {"", false, 0},         {".", false, 0},       {"5s", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double seconds = -1.0;
    EXPECT_EQ(c.ok, modrender::parse_seconds(c.text, seconds));
    if (c.ok) {
      EXPECT_EQ(c.seconds, seconds);
    }
  }
  // The longest render's WAV sizes still fit their 32-bit fields.
  EXPECT_LE(modrender::MAX_SECONDS * modrender::RATE, modrender::WAV_MAX_FRAMES);
  EXPECT_GT((modrender::MAX_SECONDS + 1) * modrender::RATE, modrender::WAV_MAX_FRAMES);
}

// The tool as a program: exit status and standard error.
struct ToolRun {
  int status;
  std::string err;
};

// `standard_output` is the shell's redirection of it.
ToolRun run_modrender(const std::string& args, const std::string& standard_output = ">/dev/null") {
  const fs::path err = fs::temp_directory_path() / ("modrender-err-" + std::to_string(getpid()));
  const std::string cmd =
      "timeout 60 " + std::string(VK_BUILD_DIR) + "/modrender " + args + " " + standard_output + " 2>" + err.string();
  const int status = std::system(cmd.c_str());
  ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, tools_test::read_all(err)};
  fs::remove(err);
  return r;
}

class ModRenderProgram : public tools_test::TempFolderTest {
 protected:
  ModRenderProgram() : TempFolderTest("modrender-test") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    ModuleBuilder b;
    b.song({0}).cell(0, 2, 0, 0, NO_NOTE, 0xF, 0x00);  // held at row 2: a short first pass
    write(mod(), b.build());
  }
  static void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static std::string read(const fs::path& p) { return tools_test::read_all(p); }
  fs::path mod() const { return dir / "song.mod"; }
};

TEST_F(ModRenderProgram, CarelessCommandLinesSayWhatIsWanted) {
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  const std::string m = mod().string();
  const Case cases[] = {
      {m + " -o", 2, "-o needs a value"},
      {m + " --seconds", 2, "--seconds needs a value"},
      {m + " --seconds 0x10", 2, "--seconds takes a decimal number of seconds from 0 to 24347"},
      {m + " --seconds ' 5'", 2, "--seconds takes"},
      {m + " --seconds inf", 2, "--seconds takes"},
      {m + " --seconds 1e15", 2, "--seconds takes"},
      {m + " --seconds 24348", 2, "--seconds takes"},
      {m + " --frobnicate", 2, "unknown option '--frobnicate'"},
      // A terminal's escape sequence in an argument is shown, not acted on.
      {m + " \"$(printf -- '--\\033[2J')\"", 2, "unknown option '--\\x1b[2J'"},
      {m + " -o " + m, 1, "is the module itself"},
      {m + " -o " + dir.string(), 1, "is a folder"},
      {"/dev/zero", 1, "/dev/zero is a device, not a file"},
      {dir.string(), 1, "is a folder, not a file"},
      {(dir / "missing.mod").string(), 1, "cannot be opened: No such file or directory"},
      {m + " -o " + (dir / "no" / "such" / "folder.wav").string(), 1, "No such file or directory"},
  };
  const std::string module_bytes = read(mod());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run_modrender(c.args);
    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find('\x1b')) << r.err;
    // Nothing half-written: the folder holds the module, unchanged, and nothing else.
    EXPECT_EQ(std::vector<std::string>{"song.mod"}, files());
    EXPECT_EQ(module_bytes, read(mod()));
  }
}

// Every run writes a temporary of its own: a file named like another run's temporary (here
// the module itself) is never touched.
TEST_F(ModRenderProgram, AModuleNamedLikeATemporaryFileIsLeftAlone) {
  const fs::path module = dir / "take.wav.part";
  const std::string module_bytes = read(mod());
  write(module, std::vector<uint8_t>(module_bytes.begin(), module_bytes.end()));
  const ToolRun r = run_modrender(module.string() + " -o " + (dir / "take.wav").string());
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ((std::vector<std::string>{"song.mod", "take.wav", "take.wav.part"}), files());
  EXPECT_EQ(module_bytes, read(module));
}

// An output that is not a plain file: a device is written as it is (never replaced by a
// file), a link leads to the file written, and a link or second name of the module is the
// module.
TEST_F(ModRenderProgram, DevicesAndLinksAsTheOutput) {
  const fs::path device = dir / "null";
  ASSERT_EQ(0, mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)));
  ToolRun r = run_modrender(mod().string() + " -o " + device.string());
  EXPECT_EQ(0, r.status) << r.err;
  struct stat st {};
  ASSERT_EQ(0, lstat(device.c_str(), &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  fs::create_directories(dir / "sub");
  fs::create_symlink("sub/real.wav", dir / "link.wav");
  r = run_modrender(mod().string() + " -o " + (dir / "link.wav").string());
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
  EXPECT_EQ(44 + 2 * ROW_FRAMES * 4, fs::file_size(dir / "sub" / "real.wav"));

  const std::string module_bytes = read(mod());
  fs::create_symlink("song.mod", dir / "module-link.wav");
  fs::create_hard_link(mod(), dir / "second-name.wav");
  for (const char* name : {"module-link.wav", "second-name.wav"}) {
    SCOPED_TRACE(name);
    r = run_modrender(mod().string() + " -o " + (dir / name).string());
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("is the module itself")) << r.err;
    EXPECT_EQ(module_bytes, read(mod()));
  }
  EXPECT_EQ((std::vector<std::string>{"link.wav", "module-link.wav", "null", "second-name.wav", "song.mod", "sub"}),
            files());
}

// What is meant for standard output must arrive there: a full device or a closed output is
// an error with a message, and no WAV is left behind.
TEST_F(ModRenderProgram, AFailedStandardOutputIsAnError) {
  ModuleBuilder b;
  b.song({0, 0, 0, 0});  // 256 rows: more listing than one buffer holds
  write(dir / "long.mod", b.build());
  struct Case {
    std::string args;
    std::string standard_output;
    int status;
    const char* says;
  };
  const std::string wav = (dir / "out.wav").string();
  const Case cases[] = {
      {"--rows " + (dir / "long.mod").string() + " -o " + wav, ">/dev/full", 1,
       "cannot write to standard output: No space left on device"},
      {"--rows " + (dir / "long.mod").string() + " -o " + wav, ">&-", 1, "cannot write to standard output: it is closed"},
      {"--help", ">/dev/full", 1, "cannot write to standard output: No space left on device"},
      {"--help", ">&-", 1, "cannot write to standard output: it is closed"},
      {mod().string(), ">&-", 0, "stops the tick counter"},  // nothing meant for it: no error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.standard_output);
    const ToolRun r = run_modrender(c.args, c.standard_output);
    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    EXPECT_FALSE(fs::exists(wav));
  }
}

TEST_F(ModRenderProgram, FirstPassSaysWhatEndedItAndTheWavAppearsWhole) {
  const fs::path wav = dir / "out.wav";
  write(wav, {'o', 'l', 'd'});
  ToolRun r = run_modrender(mod().string() + " -o " + wav.string());
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("order 0 row 2 stops the tick counter")) << r.err;
  const std::string bytes = read(wav);
  ASSERT_EQ(44 + 2 * ROW_FRAMES * 4, bytes.size());  // rows 0 and 1
  EXPECT_EQ(0, bytes.compare(0, 4, "RIFF"));
  EXPECT_EQ((std::vector<std::string>{"out.wav", "song.mod"}), files());  // no temporary left

  // "--" ends the options: a module whose name starts with a dash.
  fs::rename(mod(), dir / "-song.mod");
  r = run_modrender("-o " + wav.string() + " -- " + (dir / "-song.mod").string());
  EXPECT_EQ(0, r.status) << r.err;
  // A song that comes back to its start says so.
  ModuleBuilder b;
  b.song({0});
  write(dir / "loop.mod", b.build());
  r = run_modrender((dir / "loop.mod").string());
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("order 0 row 0 returns to a row already played")) << r.err;
}

TEST_F(ModRenderProgram, AFifoInPlaceOfTheModuleIsRefusedAtOnce) {
  const fs::path fifo = dir / "pipe.mod";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const ToolRun r = run_modrender(fifo.string());  // a blocking open would hang until the timeout (status 124)
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("is a pipe, not a file")) << r.err;
}

}  // namespace

namespace {

// A read-only output is refused, as cp refuses it, unless --force; then it is replaced and
// keeps its permissions.
TEST_F(ModRenderProgram, AReadOnlyOutputIsReplacedOnlyWithForce) {
  const fs::path wav = dir / "out.wav";
  write(wav, {'o', 'l', 'd'});
  ASSERT_EQ(0, chmod(wav.c_str(), 0444));
  ToolRun r = run_modrender(mod().string() + " -o " + wav.string());
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("out.wav is read-only; pass --force to replace it")) << r.err;
  EXPECT_EQ("old", read(wav));
  r = run_modrender(mod().string() + " --force -o " + wav.string());
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(44 + 2 * ROW_FRAMES * 4, fs::file_size(wav));
  struct stat st {};
  ASSERT_EQ(0, stat(wav.c_str(), &st));
  EXPECT_EQ(0444u, st.st_mode & 07777);
  EXPECT_EQ((std::vector<std::string>{"out.wav", "song.mod"}), files());
}

// An ordinary user's own read-only file is refused too (the system would let them rename
// over it, as the folder is theirs).
TEST_F(ModRenderProgram, AnOrdinaryUsersOwnReadOnlyFileIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv (util-linux)";
  const fs::path mine = dir / "mine";
  fs::create_directories(mine);
  constexpr int NOBODY = 65534;
  ASSERT_EQ(0, chown(mine.c_str(), NOBODY, NOBODY));
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  ASSERT_EQ(0, chmod(mod().c_str(), 0644));
  const fs::path wav = mine / "out.wav";
  write(wav, {'o', 'l', 'd'});
  ASSERT_EQ(0, chown(wav.c_str(), NOBODY, NOBODY));
  ASSERT_EQ(0, chmod(wav.c_str(), 0444));
  const fs::path err = mine / "err.txt";
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(VK_BUILD_DIR) +
                                "/modrender " + mod().string() + " -o " + wav.string() + " 2>" + err.string();
  int status = std::system(as_nobody.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << read(err);
  EXPECT_NE(std::string::npos, read(err).find("out.wav is read-only; pass --force to replace it")) << read(err);
  EXPECT_EQ("old", read(wav));
  status = std::system((as_nobody + " --force").c_str());
  // (--force after the redirection: the shell passes it on as an argument all the same.)
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read(err);
  EXPECT_EQ(44 + 2 * ROW_FRAMES * 4, fs::file_size(wav));
}

// A listing piped into a program that stops reading, or a stop signal: the unfinished WAV
// is removed, the reason said, and modrender ends by that signal.
TEST_F(ModRenderProgram, ABrokenPipeOrAStopSignalRemovesTheUnfinishedWav) {
  ModuleBuilder b;
  b.song(std::vector<uint8_t>(128, 0));  // 8192 rows: far more listing than a pipe holds
  write(dir / "long.mod", b.build());
  const std::string wav = (dir / "out.wav").string();
  const fs::path err = dir / "err.txt";
  const std::string piped = std::string(VK_BUILD_DIR) + "/modrender --rows " + (dir / "long.mod").string() + " -o " +
                            wav + " 2>" + err.string() + " | true";
  EXPECT_EQ(0, std::system(piped.c_str()));  // the pipeline's status is its last program's
  EXPECT_EQ("modrender: interrupted by SIGPIPE; the unfinished WAV is removed\n", read(err));
  fs::remove(err);
  EXPECT_EQ((std::vector<std::string>{"long.mod", "song.mod"}), files());

  for (const char* signal : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    const std::string script = std::string(VK_BUILD_DIR) + "/modrender --seconds 24000 " + (dir / "long.mod").string() +
                               " -o " + wav + " 2>" + err.string() + " & pid=$!; sleep 0.5; kill -" + signal +
                               " $pid; wait $pid; exit $?";
    const int status = std::system(script.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_GT(WEXITSTATUS(status), 128);  // the shell's way of saying: ended by a signal
    EXPECT_NE(std::string::npos, read(err).find(std::string("interrupted by SIG") + signal)) << read(err);
    fs::remove(err);
    EXPECT_EQ((std::vector<std::string>{"long.mod", "song.mod"}), files());
  }
}

}  // namespace
