// The capture as a program, and what it leaves on disk: never its own inputs, nothing of a
// run that failed or was stopped, never a mix of two captures, and one line saying why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/release.h"
#include "temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool have_data() { return fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod"); }
bool have_ffmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

using tools_test::read_all;

struct Outcome {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  std::string err;
};

class CaptureFiles : public tools_test::TempFolderTest {
 protected:
  CaptureFiles() : TempFolderTest("vk-capture-files") {}

  void SetUp() override {
    if (!have_data()) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
    TempFolderTest::SetUp();
    fs::create_directories(dir / "data");
    for (const auto& f : fs::directory_iterator(VK_DATA_DIR)) fs::copy_file(f.path(), dir / "data" / f.path().filename());
    module_bytes = read_all(dir / "data" / "kestrova_4.mod");
  }
  void TearDown() override {
    if (!mounted.empty()) umount2(mounted.c_str(), MNT_DETACH);
    TempFolderTest::TearDown();
  }

  // Starts the capture on this test's data folder; standard output as the shell would
  // redirect it (`out_redirect` is a path, or empty for a file of the test's own).
  pid_t start(const std::vector<std::string>& args, const std::string& out_path = "") {
    std::vector<std::string> argv_s = {std::string(VK_BUILD_DIR) + "/vorlakine-capture", "--data", (dir / "data").string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = out_path.empty() ? (dir / "stdout.txt").string() : out_path;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  Outcome wait(pid_t pid) {
    Outcome o;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
      if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    }
    o.err = read_all(err_file());
    fs::remove(err_file());
    fs::remove(dir / "stdout.txt");
    return o;
  }

  Outcome run(const std::vector<std::string>& args, const std::string& out_path = "") {
    return wait(start(args, out_path));
  }

  // Waits until `path` exists (a capture has got going), at most a minute.
  static bool wait_for(const fs::path& path) {
    for (int i = 0; i < 3000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(path);
  }

  // The folder's entries other than the data folder and the capture's standard output and error.
  std::vector<std::string> made() const {
    std::vector<std::string> names = files();
    for (const char* ours : {"data", "stdout.txt", "stderr.txt"}) std::erase(names, ours);
    return names;
  }

  fs::path err_file() const { return dir / "stderr.txt"; }

  std::string module_bytes;
  std::string mounted;
};

int count_lines(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// Whatever name leads to one of the show's own files or to its data folder, the capture
// refuses it before it starts, and the file is as it was.
TEST_F(CaptureFiles, TheShowsOwnFilesAreNeverAnOutput) {
  fs::create_symlink("data/kestrova_4.mod", dir / "link.mp4");
  fs::create_hard_link(dir / "data" / "stara.png", dir / "shot-still-100.png");
  fs::create_symlink("data", dir / "data-link");
  fs::create_directories(dir / "frames");
  fs::create_symlink("../data/kestrova_4.mod", dir / "frames" / "audio.wav");
  const std::string module = (dir / "data" / "kestrova_4.mod").string();
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--format", "mp4", "-o", module}, "kestrova_4.mod; name another file"},
      {{"--format", "webm", "-o", (dir / "data" / "gun.bare").string()}, "gun.bare; name another file"},
      {{"-o", (dir / "link.mp4").string()}, "kestrova_4.mod; name another file"},
      {{"--format", "png", "-o", (dir / "data").string()}, "data; name another folder"},
      {{"--format", "null", "-o", (dir / "data-link").string(), "--still", "100"}, "name another folder"},
      {{"--format", "null", "-o", (dir / "shot.mp4").string(), "--still", "100"}, "stara.png; name another file"},
      {{"-o", (dir / "frames").string()}, "audio.wav is the show's own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const Outcome o = run(c.args);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(c.says)) << o.err;
    EXPECT_EQ(1, count_lines(o.err)) << o.err;
    EXPECT_EQ(module_bytes, read_all(dir / "data" / "kestrova_4.mod"));
  }
  EXPECT_EQ(read_all(VK_DATA_DIR "/stara.png"), read_all(dir / "data" / "stara.png"));
  EXPECT_EQ((std::vector<std::string>{"data-link", "frames", "link.mp4", "shot-still-100.png"}), made());
}

// A capture stopped by a signal removes every file it made (frames, sound, temporaries, the
// folder it created) and ends by that signal; an output that was there is untouched.
TEST_F(CaptureFiles, AnInterruptedCaptureLeavesNothing) {
  struct Case {
    std::vector<std::string> args;
    fs::path wait_for;  // what shows the capture under way
    int signal;
    bool needs_ffmpeg;
  };
  std::ofstream(dir / "kept.mp4") << "earlier capture";
  const Case cases[] = {
      {{"-q", "--fps", "10", "-o", (dir / "frames").string()}, dir / "frames" / "frame-000003.png", SIGINT, false},
      {{"-q", "--fps", "10", "--still", "1300", "-o", (dir / "kept.mp4").string()}, dir / "", SIGTERM, true},
      {{"--fps", "10", "-o", (dir / "frames2").string()}, dir / "frames2" / "frame-000001.png", SIGHUP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + strsignal(c.signal));
    if (c.needs_ffmpeg && !have_ffmpeg()) continue;
    const pid_t pid = start(c.args);
    ASSERT_GT(pid, 0);
    if (c.wait_for == dir / "") {
      // The video's temporaries appear beside it once the show has loaded.
      for (int i = 0; i < 3000 && made().size() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_GE(made().size(), 4u);
    } else {
      EXPECT_TRUE(wait_for(c.wait_for));
    }
    kill(pid, c.signal);
    const Outcome o = wait(pid);
    EXPECT_EQ(c.signal, o.signal) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(std::string("interrupted by SIG") + sigabbrev_np(c.signal))) << o.err;
    EXPECT_EQ((std::vector<std::string>{"kept.mp4"}), made());
    EXPECT_EQ("earlier capture", read_all(dir / "kept.mp4"));
  }
}

// A full disk: the capture fails with one line naming the reason, and takes back everything
// it wrote there.
TEST_F(CaptureFiles, AFullDiskLeavesNothingAndSaysSoOnce) {
  const fs::path disk = dir / "small-disk";
  fs::create_directories(disk);
  if (mount("vk-capture-test", disk.c_str(), "tmpfs", 0, "size=3m") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "): needs root";
  mounted = disk.string();
  struct Case {
    std::vector<std::string> args;
    bool needs_ffmpeg;
  };
  const Case cases[] = {
      {{"-q", "--fps", "25", "-o", (disk / "frames").string()}, false},
      {{"--fps", "25", "-o", (disk / "frames").string()}, false},
      {{"-q", "--fps", "25", "-o", (disk / "show.webm").string()}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    if (c.needs_ffmpeg && !have_ffmpeg()) continue;
    const Outcome o = run(c.args);
    EXPECT_EQ(1, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find("No space left on device")) << o.err;
    // One line of its own: no blank line before it, no second line after it.
    const std::size_t at = o.err.rfind("vorlakine-capture: ");
    ASSERT_NE(std::string::npos, at) << o.err;
    EXPECT_EQ(1, count_lines(o.err.substr(at))) << o.err;
    EXPECT_EQ(std::string::npos, o.err.find("\n\n")) << o.err;
    if (c.args.front() == "-q" && !c.needs_ffmpeg) {
      EXPECT_EQ(0u, at) << o.err;  // (ffmpeg may say why before us)
    }
    if (c.needs_ffmpeg) {
      // The video's failure, named as the video: not its sound's temporary.
      EXPECT_NE(std::string::npos, o.err.find(c.args.back(), at)) << o.err;
      EXPECT_EQ(std::string::npos, o.err.find(".audio.wav", at)) << o.err;
    }
    EXPECT_TRUE(fs::is_empty(disk));
  }
}

// A folder holding an earlier capture's frames is refused, so two captures never mix; with
// --force they are replaced once the new ones are complete. Two captures into one folder at
// once: the second is refused.
TEST_F(CaptureFiles, FramesOfTwoCapturesNeverMix) {
  const fs::path frames = dir / "frames";
  Outcome o = run({"-q", "--fps", "5", "--end", "100", "-o", frames.string()});
  ASSERT_EQ(0, o.status) << o.err;
  const std::size_t first_count = std::distance(fs::directory_iterator(frames), fs::directory_iterator());
  ASSERT_GT(first_count, 10u);

  o = run({"-q", "--fps", "5", "--end", "20", "-o", frames.string()});
  EXPECT_EQ(2, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("holds frames of an earlier capture; pass --force")) << o.err;
  EXPECT_EQ(first_count, std::size_t(std::distance(fs::directory_iterator(frames), fs::directory_iterator())));

  o = run({"-q", "--fps", "5", "--end", "20", "--force", "-o", frames.string()});
  ASSERT_EQ(0, o.status) << o.err;
  // Positions 0 to 20 last 21 rows of 0.12 s: 2.52 s, about 13 frames at 5 a second.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(frames)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 12u);
  EXPECT_LE(names.size(), 15u);
  EXPECT_EQ("audio.wav", names.front());
  EXPECT_EQ(44 + (names.size() - 1) * (44100 / 5) * 4, fs::file_size(frames / "audio.wav"));

  // A second capture while the first is writing: refused, and the first goes on.
  const pid_t first = start({"-q", "--fps", "10", "--end", "400", "--force", "-o", (dir / "busy").string()});
  ASSERT_TRUE(wait_for(dir / "busy" / "frame-000002.png"));
  o = run({"-q", "--fps", "10", "--end", "100", "--force", "-o", (dir / "busy").string()});
  EXPECT_EQ(1, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("another capture is writing into")) << o.err;
  o = wait(first);
  EXPECT_EQ(0, o.status) << o.err;
}

// Requests that cannot be met and outputs that say nothing are refused before anything is
// made; messages come one to a line, without a progress bar before them.
TEST_F(CaptureFiles, RefusalsMakeNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--start", "99", "--end", "99", "-o", (dir / "fr").string()}, 2, "no song position lies from 99 to 99"},
      {{"--start", "70", "--end", "80", "-o", (dir / "fr").string()}, 2, "no song position lies from 70 to 80"},
      {{"-o", ""}, 2, "--output needs a file or folder name"},
      {{"--format", "null", "--output", ""}, 2, "--output needs a file or folder name"},
      // A terminal's escape sequence in an argument is shown, not acted on.
      {{"--\x1b[2J"}, 2, "unknown option --\\x1b[2J (see --help)"},
      {{"--format", "\x1b]0;owned\x07"}, 2, "unknown format \\x1b]0;owned\\x07 (mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Outcome o = run(c.args);
    EXPECT_EQ(c.status, o.status) << o.err;
    EXPECT_EQ(0u, o.err.find(std::string("vorlakine-capture: "))) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(c.says)) << o.err;
    EXPECT_EQ(1, count_lines(o.err)) << o.err;
    EXPECT_EQ(std::string::npos, o.err.find('\x1b')) << o.err;
    EXPECT_TRUE(made().empty());
  }
  // A load error, with the progress bar on: the error alone, no bar drawn before it.
  fs::remove(dir / "data" / "gun.bare");
  const Outcome o = run({"--fps", "10", "-o", (dir / "fr").string()});
  EXPECT_EQ(1, o.status);
  EXPECT_EQ("vorlakine-capture: " + (dir / "data" / "gun.bare").string() +
                ": not found; the show reads data/ in the working folder or, where there is none, " +
                common::INSTALLED_DATA_DIR + "\n",
            o.err);
  EXPECT_TRUE(made().empty());
}

// Help that cannot be written is an error; the longest name a folder takes is a video like
// any other (its temporaries' names are cut to fit).
TEST_F(CaptureFiles, HelpOnAFullOutputAndTheLongestVideoName) {
  Outcome o = run({"--help"}, "/dev/full");
  EXPECT_EQ(1, o.status);
  EXPECT_NE(std::string::npos, o.err.find("cannot write the help to standard output: No space left on device")) << o.err;
  if (!have_ffmpeg()) GTEST_SKIP() << "no ffmpeg";
  const std::string name = std::string(251, 'v') + ".mp4";
  o = run({"-q", "--end", "8", "-o", (dir / name).string()});
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("", o.err);
  EXPECT_EQ(std::vector<std::string>{name}, made());
  EXPECT_GT(fs::file_size(dir / name), 1000u);
}

}  // namespace

namespace {

// Links planted while a capture runs, at the names of a coming frame and a coming still:
// a name the capture makes itself is never followed, so neither the module nor the file the
// still's link leads to is written; the capture fails and removes what it made.
TEST_F(CaptureFiles, LinksPlantedDuringTheRunAreNotFollowed) {
  std::ofstream(dir / "passwd") << "root:x:0:0";
  const fs::path frames = dir / "frames";
  const pid_t pid = start({"-q", "--fps", "10", "--end", "900", "--still", "800", "-o", frames.string()});
  ASSERT_TRUE(wait_for(frames / "frame-000002.png"));
  fs::create_symlink("../data/kestrova_4.mod", frames / "frame-000200.png");
  fs::create_symlink("../passwd", frames / "still-800.png");
  const Outcome o = wait(pid);
  EXPECT_EQ(1, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("is a symbolic link where this tool writes a file of its own")) << o.err;
  EXPECT_EQ(module_bytes, read_all(dir / "data" / "kestrova_4.mod"));
  EXPECT_EQ("root:x:0:0", read_all(dir / "passwd"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(frames)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"frame-000200.png", "still-800.png"}), left);
}

// A run that fails late leaves the earlier capture whole: its frames, its audio.wav and its
// stills, even with --force (whose frames go only once the new ones are complete).
TEST_F(CaptureFiles, AFailedRunLeavesTheEarlierCaptureWhole) {
  const fs::path frames = dir / "frames";
  Outcome o = run({"-q", "--fps", "5", "--end", "60", "--still", "50", "-o", frames.string()});
  ASSERT_EQ(0, o.status) << o.err;
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto& e : fs::directory_iterator(frames)) before.emplace_back(e.path().filename().string(), read_all(e.path()));
  std::sort(before.begin(), before.end());
  // The still's name turns into a folder while the new run renders.
  const pid_t pid = start({"-q", "--force", "--fps", "5", "--end", "120", "--still", "50", "-o", frames.string()});
  bool staged = false;
  for (int i = 0; i < 3000 && !staged; ++i) {
    for (const auto& e : fs::directory_iterator(frames)) staged = staged || e.path().filename().string().rfind(".capture-", 0) == 0;
    if (!staged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(staged);
  fs::remove(frames / "still-50.png");
  fs::create_directories(frames / "still-50.png");
  o = wait(pid);
  EXPECT_EQ(1, o.status) << o.err;
  fs::remove(frames / "still-50.png");
  std::vector<std::pair<std::string, std::string>> after;
  for (const auto& e : fs::directory_iterator(frames)) after.emplace_back(e.path().filename().string(), read_all(e.path()));
  std::sort(after.begin(), after.end());
  before.erase(std::remove_if(before.begin(), before.end(), [](const auto& f) { return f.first == "still-50.png"; }),
               before.end());
  EXPECT_EQ(before.size(), after.size());
  EXPECT_TRUE(before == after);
}

// Nobody reads the progress any more (standard error into a pipe whose reader has ended):
// the capture removes what it made, says so and ends by SIGPIPE.
TEST_F(CaptureFiles, AStandardErrorThatLostItsReaderEndsTheCaptureCleanly) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  std::vector<std::string> argv_s = {std::string(VK_BUILD_DIR) + "/vorlakine-capture", "--data",
                                     (dir / "data").string(), "--fps", "10", "-o", (dir / "frames").string()};
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string out = (dir / "stdout.txt").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  ASSERT_EQ(0, posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ));
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  close(fds[0]);  // the reader ends before the first progress line
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_TRUE(made().empty());
}

// Found before any work: a still's name longer than a folder takes, a frames folder named
// after a file, a read-only audio.wav (without --force); one still of a position asked for
// twice; and a thousand stills hold no thousand open files (here: 60 under a limit of 30).
TEST_F(CaptureFiles, LateFailuresAreFoundFirstAndStillsAreWrittenOneAtATime) {
  std::ofstream(dir / "plain") << "plain";
  fs::create_directories(dir / "ro");
  std::ofstream(dir / "ro" / "audio.wav") << "keep";
  ASSERT_EQ(0, chmod((dir / "ro" / "audio.wav").c_str(), 0444));
  const std::string long_prefix = (dir / std::string(250, 's')).string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"-q", "--format", "null", "--still", "100", "-o", long_prefix + ".mp4"}, 2, "is longer than the 255 bytes"},
      {{"-q", "--format", "png", "-o", (dir / "plain").string()}, 2, "plain is a file, not a folder"},
      {{"-q", "--end", "10", "-o", (dir / "ro").string()}, 1, "audio.wav is read-only; pass --force to replace it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = run(c.args);
    EXPECT_EQ(c.status, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(c.says)) << o.err;
    EXPECT_EQ((std::vector<std::string>{"plain", "ro"}), made());
    EXPECT_EQ("keep", read_all(dir / "ro" / "audio.wav"));
  }
  fs::create_directories(dir / "stills");
  std::string cmd = "ulimit -n 30 && " + std::string(VK_BUILD_DIR) + "/vorlakine-capture -q --data " +
                    (dir / "data").string() + " --format null --fps 5 --end 60 -o " + (dir / "stills").string() +
                    " --still 7 --still 7";
  for (int p = 0; p < 60; ++p) cmd += " --still " + std::to_string(p);
  cmd += " 2>" + err_file().string();
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_all(err_file());
  EXPECT_EQ(60, std::distance(fs::directory_iterator(dir / "stills"), fs::directory_iterator()));
}

}  // namespace

namespace {

// A missing data folder is named as searched: only the one --data gave, or else data/ in the
// working folder and the installed one.
TEST_F(CaptureFiles, TheMissingDataMessageNamesTheFoldersSearched) {
  fs::create_directories(dir / "empty");
  const std::string capture = std::string(VK_BUILD_DIR) + "/vorlakine-capture -q --format null";
  const std::string err = err_file().string();
  int status = std::system(("cd " + (dir / "empty").string() + " && " + capture + " --data " +
                            (dir / "nowhere").string() + " 2>" + err).c_str());
  EXPECT_EQ(1, WEXITSTATUS(status));
  std::string said = read_all(err_file());
  EXPECT_NE(std::string::npos, said.find("no data folder '" + (dir / "nowhere").string() + "'")) << said;
  EXPECT_EQ(std::string::npos, said.find(common::INSTALLED_DATA_DIR)) << said;
  if (fs::exists(common::INSTALLED_DATA_DIR)) GTEST_SKIP() << "installed data here: it would be used";
  status = std::system(("cd " + (dir / "empty").string() + " && " + capture + " 2>" + err).c_str());
  EXPECT_EQ(1, WEXITSTATUS(status));
  said = read_all(err_file());
  EXPECT_NE(std::string::npos, said.find(std::string("no data folder 'data', nor ") + common::INSTALLED_DATA_DIR))
      << said;
}

// ffmpeg failing while it muxes, or the capture stopped by a signal then: no temporary is
// left, and a video that was there is as it was. (A stand-in ffmpeg on PATH: it encodes by
// copying the frames, and its mux writes part of the file, then fails or waits.)
TEST_F(CaptureFiles, AFailedOrInterruptedMuxLeavesNoTemporary) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n"
                                   "for last; do :; done\n"
                                   "case \" $* \" in\n"
                                   "  *\" rawvideo \"*) cat > \"$last\"; exit 0;;\n"
                                   "esac\n"
                                   "echo partial > \"$last\"\n"
                                   "if [ -n \"$MUX_WAIT\" ]; then : > \"$MUX_WAIT\"; exec sleep 30; fi\n"
                                   "exit 1\n";
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  std::ofstream(dir / "kept.mp4") << "earlier capture";
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  Outcome o = run({"-q", "--fps", "5", "--end", "20", "-o", (dir / "kept.mp4").string()});
  EXPECT_EQ(1, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("ffmpeg failed writing " + (dir / "kept.mp4").string())) << o.err;
  EXPECT_EQ((std::vector<std::string>{"bin", "kept.mp4"}), made());

  const fs::path muxing = dir / "muxing";
  setenv("MUX_WAIT", muxing.c_str(), 1);
  const pid_t pid = start({"-q", "--fps", "5", "--end", "20", "-o", (dir / "kept.mp4").string()});
  const bool waited = wait_for(muxing);
  kill(pid, SIGTERM);
  o = wait(pid);
  unsetenv("MUX_WAIT");
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(waited);
  EXPECT_EQ(SIGTERM, o.signal) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("interrupted by SIGTERM")) << o.err;
  fs::remove(muxing);
  EXPECT_EQ((std::vector<std::string>{"bin", "kept.mp4"}), made());
  EXPECT_EQ("earlier capture", read_all(dir / "kept.mp4"));
}

}  // namespace
