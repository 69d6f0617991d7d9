// The real programs started as processes, headless, against a data folder made for each
// case from the generated one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/release.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;     // exit status, or -1 if it did not exit normally
  std::string out;     // standard output
  std::string err;     // standard error
};

std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A program started in `cwd` with standard output and error going to files there.
struct Running {
  pid_t pid = -1;
  fs::path out_file, err_file;
  std::chrono::steady_clock::time_point start;
};

// Starts a program in `cwd`. `env_changes` entries "NAME=VALUE" replace the inherited
// variable of that name (the environment's first entry wins in a lookup, so appending would
// not do); "-NAME" removes it.
Running start(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
              const std::vector<std::string>& env_changes, const std::string& tag = "") {
  Running r;
  r.out_file = cwd / ("stdout" + tag + ".txt");
  r.err_file = cwd / ("stderr" + tag + ".txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, r.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, r.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // In a cross build the program runs under the same emulator as this test.
  std::vector<std::string> argv_s;
  const std::string runner = VK_PROGRAM_RUNNER;
  for (std::size_t from = 0; !runner.empty() && from <= runner.size();) {
    const std::size_t end = std::min(runner.find('|', from), runner.size());
    argv_s.push_back(runner.substr(from, end - from));
    from = end + 1;
  }
  argv_s.push_back(program);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    const std::string name = name_of(*e);
    const bool changed = std::any_of(env_changes.begin(), env_changes.end(), [&](const std::string& c) {
      return c == "-" + name || name_of(c) == name;
    });
    if (!changed) env_s.emplace_back(*e);
  }
  for (const std::string& c : env_changes)
    if (c.empty() || c[0] != '-') env_s.push_back(c);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  const fs::path old = fs::current_path();
  fs::current_path(cwd);
  r.start = std::chrono::steady_clock::now();
  if (posix_spawn(&r.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) r.pid = -1;
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// Waits for a started program; sends SIGTERM once `terminate_after` has passed since its
// start (zero: never). One still running `give_up_after` its start is killed and reported
// as not having exited.
Outcome finish(const Running& r, std::chrono::milliseconds terminate_after,
               std::chrono::milliseconds give_up_after = std::chrono::milliseconds(60000)) {
  Outcome o;
  if (r.pid < 0) return o;
  int status = 0;
  bool terminated = false;
  while (waitpid(r.pid, &status, WNOHANG) == 0) {
    const auto running_for = std::chrono::steady_clock::now() - r.start;
    if (!terminated && terminate_after.count() > 0 && running_for > terminate_after) {
      kill(r.pid, SIGTERM);
      terminated = true;
    }
    if (running_for > give_up_after) {
      kill(r.pid, SIGKILL);
      waitpid(r.pid, &status, 0);
      o.out = read_all(r.out_file);
      o.err = "still running after the time limit; killed\n" + read_all(r.err_file);
      return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = read_all(r.out_file);
  o.err = read_all(r.err_file);
  return o;
}

Outcome run(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
            const std::vector<std::string>& env_changes, std::chrono::milliseconds terminate_after,
            std::chrono::milliseconds give_up_after = std::chrono::milliseconds(60000)) {
  return finish(start(program, args, cwd, env_changes), terminate_after, give_up_after);
}

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod") || !fs::exists(fs::path(VK_DATA_DIR) / "stara.png") ||
        !fs::exists(fs::path(VK_DATA_DIR) / "gun.bare"))
      GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
    dir = fs::temp_directory_path() / ("vorlakine-programs-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const auto& f : fs::directory_iterator(VK_DATA_DIR)) fs::copy_file(f.path(), dir / "data" / f.path().filename());
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  static std::string program(const char* name) { return std::string(VK_BUILD_DIR) + "/" + name; }

  fs::path dir;
  // A video driver that does not exist: a program that reached SDL_Init would fail there
  // with SDL's message, so a clean asset failure shows that no device was touched.
  const std::vector<std::string> no_devices = {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=no-such-driver"};
  const std::vector<std::string> headless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
};

TEST_F(Programs, MissingPictureNamesItAndExitsBeforeAnyDevice) {
  fs::remove(dir / "data" / "circle34.png");
  for (const char* name : {"vorlakine", "vorlakine-lowvol", "vorlakine-640"}) {
    SCOPED_TRACE(name);
    const Outcome o = run(program(name), {"-w"}, dir, no_devices, std::chrono::milliseconds(0));
    EXPECT_EQ(1, o.status);
    EXPECT_EQ("Couldn't open pic: circle34.png", o.out);  // no "data/", no line break
    EXPECT_EQ(std::string("vorlakine: data/circle34.png: not found; the show reads data/ in the working folder or, "
                          "where there is none, ") + common::INSTALLED_DATA_DIR + "\n", o.err);
  }
}

TEST_F(Programs, NoDataFolderNamesBothPlacesTheShowIsReadFrom) {
  // Started where there is no data/ (a desktop menu starts it in the home folder), the
  // program reads the installed data; where that is missing too, the line names both.
  if (fs::exists(common::INSTALLED_DATA_DIR)) GTEST_SKIP() << "the show is installed in " << common::INSTALLED_DATA_DIR;
  fs::remove_all(dir / "data");
  const Outcome o = run(program("vorlakine"), {}, dir, no_devices, std::chrono::milliseconds(0));
  EXPECT_EQ(1, o.status);
  EXPECT_EQ(std::string("vorlakine: data/circle32.png: not found; the show reads data/ in the working folder or, "
                        "where there is none, ") + common::INSTALLED_DATA_DIR + "\n", o.err);
}

TEST_F(Programs, EveryDataFailureSaysWhichFileAndWhyBeforeAnyDevice) {
  // A module with a known tag whose order table names pattern 0, and no pattern after it.
  std::string no_patterns(1084, '\0');
  no_patterns[950] = 1;
  no_patterns.replace(1080, 4, "M.K.");
  std::string huge_vertex_count(16, '\0');
  huge_vertex_count[0] = 0x7F;
  struct Case {
    const char* file;
    const char* replacement;  // nullptr: the file is removed
    std::string content;
    const char* picture_line;
    const char* reason;
  };
  const Case cases[] = {
      {"gun.bare", nullptr, "", "", "data/gun.bare: not found; the show reads data/ in the working folder or, where"},
      {"gun.bare", "", huge_vertex_count, "", "data/gun.bare: "},
      {"kestrova_4.mod", nullptr, "", "", "data/kestrova_4.mod: not found; the show reads data/"},
      {"kestrova_4.mod", "", "0123456789", "", "data/kestrova_4.mod: not a module the player can play: "},
      {"kestrova_4.mod", "", std::string(600, '\x55'), "", "data/kestrova_4.mod: not a module the player can play"},
      {"kestrova_4.mod", "", no_patterns, "", "data/kestrova_4.mod: not a module the player can play: pt_takemod error: patterns cut short!"},
      // A picture of the wrong size would make the effects read outside it.
      {"towers.png", "circle32.png", "", "Couldn't open pic: towers.png", "data/towers.png: not 320 x 240 (it is "},
      {"heart.png", "", "not a picture", "Couldn't open pic: heart.png", "data/heart.png: not a PNG file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.reason);
    const fs::path target = dir / "data" / c.file, kept = dir / "kept";
    fs::rename(target, kept);
    if (c.replacement && *c.replacement) fs::copy_file(dir / "data" / c.replacement, target);
    else if (c.replacement) std::ofstream(target, std::ios::binary) << c.content;
    const Outcome o = run(program("vorlakine"), {}, dir, no_devices, std::chrono::milliseconds(0));
    EXPECT_EQ(1, o.status);
    EXPECT_EQ(c.picture_line, o.out);
    EXPECT_EQ(0u, o.err.find(std::string("vorlakine: ") + c.reason)) << o.err;
    EXPECT_EQ(1, std::count(o.err.begin(), o.err.end(), '\n')) << o.err;  // one line, SDL untouched
    fs::remove(target);
    fs::rename(kept, target);
  }
}

TEST_F(Programs, LongMeshIsCutAndTerminationEndsTheShow) {
  // 12,000 bytes of mesh: the first 10,000 are read.
  std::string mesh = read_all(dir / "data" / "gun.bare");
  mesh.resize(12000, '\xEE');
  std::ofstream(dir / "data" / "gun.bare", std::ios::binary) << mesh;
  const Outcome o = run(program("vorlakine"), {"-w"}, dir, headless, std::chrono::milliseconds(3000));
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("", o.out);
}

// The handheld's launcher may pass arguments of its own: the show names what it ignores on
// standard error, one line, and plays as ever.
TEST_F(Programs, UnknownArgumentsAreNamedAndTheShowPlays) {
  const Outcome o = run(program("vorlakine"), {"--bogus", "-w", "x y"}, dir, headless, std::chrono::milliseconds(3000));
  EXPECT_EQ(0, o.status) << o.err;
  // The SDL of a cross build may add lines of its own: ours is there, once, whole.
  const std::string line = "vorlakine: ignoring unknown arguments '--bogus' 'x y' (see --help)\n";
  const std::size_t at = o.err.find(line);
  EXPECT_TRUE(at == 0 || (at != std::string::npos && o.err[at - 1] == '\n')) << o.err;
  EXPECT_EQ(std::string::npos, o.err.find("ignoring", at + line.size())) << o.err;  // once
}

// Arguments and settings come from whoever starts the program: an escape sequence in them
// must not reach the terminal, and a window scale no screen can show (or none can see) is
// named and replaced by the default.
TEST_F(Programs, HostileArgumentsAndScaleSettingAreNamedEscapedAndTheShowPlays) {
  std::vector<std::string> env = headless;
  env.push_back("SDL12COMPAT_WINDOW_SCALING=1e9");
  const Outcome o = run(program("vorlakine"), {"\x1b[2J", "-w", "\x1b]0;owned\x07"}, dir, env, std::chrono::milliseconds(3000));
  EXPECT_EQ(0, o.status) << o.err;
  for (const std::string line :
       {"vorlakine: ignoring unknown arguments '\\x1b[2J' '\\x1b]0;owned\\x07' (see --help)\n",
        "vorlakine: SDL12COMPAT_WINDOW_SCALING='1e9' is not a scale from 1 to 8; the window takes its default scale\n"}) {
    const std::size_t at = o.err.find(line);
    EXPECT_TRUE(at == 0 || (at != std::string::npos && o.err[at - 1] == '\n')) << line << o.err;
  }
  EXPECT_EQ(std::string::npos, o.err.find('\x1b')) << o.err;
}

// Help or the scene list that cannot be written (a full device as standard output) is an
// error, said on standard error.
TEST_F(Programs, HelpOrTheSceneListOnAFullOutputIsAnError) {
  fs::create_symlink("/dev/full", dir / "stdout-full.txt");
  struct Case {
    const char* option;
    const char* what;
  };
  const Case cases[] = {{"--help", "the help"}, {"--list-scenes", "the scene list"}};
  for (const char* name : {"vorlakine", "vorlakine-640"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.option);
      const Running r = start(program(name), {c.option}, dir, no_devices, "-full");
      ASSERT_GT(r.pid, 0);
      int status = 0;
      ASSERT_EQ(r.pid, waitpid(r.pid, &status, 0));  // not finish(): reading /dev/full never ends
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(1, WEXITSTATUS(status));
      EXPECT_EQ(std::string("vorlakine: cannot write ") + c.what + " to standard output: No space left on device\n",
                read_all(r.err_file));
    }
  }
}

TEST_F(Programs, ShowPlaysToItsEndByItselfWithOrWithoutASoundDevice) {
  // The whole song, about 107 s, twice at once: through the dummy sound device, and with no
  // device at all, where the music runs on the timer in silence. Nothing asks either to
  // stop, so a normal exit means the song's end ended it.
  const Running with_device = start(program("vorlakine"), {}, dir, headless, "-device");
  const Running silent = start(program("vorlakine"), {}, dir,
                               {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=no-such-driver"}, "-silent");
  const auto limit = std::chrono::milliseconds(400000);
  const Outcome o = finish(with_device, std::chrono::milliseconds(0), limit);
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("", o.out);
  const Outcome s = finish(silent, std::chrono::milliseconds(0), limit);
  EXPECT_EQ(0, s.status) << s.err;
  EXPECT_EQ("", s.out);
  EXPECT_NE(std::string::npos, s.err.find("vorlakine: the sound device could not be opened (")) << s.err;
  EXPECT_NE(std::string::npos, s.err.find("); the show runs silent\n")) << s.err;
}

TEST_F(Programs, NoDisplayIsAnErrorBeforeAnySoundUnlessADriverWasAsked) {
  // No X server, no Wayland: SDL would fall back to a driver that shows nothing. An audio
  // driver that does not exist would be named in a line about the sound device, had the
  // program gone as far as opening it.
  // The classic SDL 1.2 of the cross build falls back to drawing in the text terminal
  // (libcaca) instead, and its terminal library ends the process itself where there is no
  // terminal, so what happens there depends on the terminal the test runs in.
  if (std::string(VK_PROGRAM_RUNNER) != "") GTEST_SKIP() << "the classic SDL draws in the terminal";
  const std::vector<std::string> no_display = {"-SDL_VIDEODRIVER", "-DISPLAY", "-WAYLAND_DISPLAY",
                                               "SDL_AUDIODRIVER=no-such-driver"};
  const Outcome o = run(program("vorlakine"), {}, dir, no_display, std::chrono::milliseconds(0));
  EXPECT_EQ(1, o.status);
  EXPECT_NE(std::string::npos, o.err.find("vorlakine: no display found")) << o.err;
  EXPECT_EQ(std::string::npos, o.err.find("sound device")) << o.err;
}

TEST_F(Programs, HelpSaysWhatTheProgramsTakeWithoutTouchingSdlOrData) {
  fs::remove_all(dir / "data");
  for (const char* option : {"--help", "-h"}) {
    for (const char* name : {"vorlakine", "vorlakine-640"}) {
      SCOPED_TRACE(std::string(name) + " " + option);
      const Outcome o = run(program(name), {option}, dir, no_devices, std::chrono::milliseconds(0));
      EXPECT_EQ(0, o.status) << o.err;
      EXPECT_EQ("", o.err);
      EXPECT_EQ(0u, o.out.find(std::string("Vorlakine ") + common::VERSION + "\n")) << o.out;
      EXPECT_NE(std::string::npos, o.out.find(common::INSTALLED_DATA_DIR)) << o.out;
      for (const char* topic : {"Usage: ", "-w ", "--list-scenes", "Escape", "Space", "data/", "SDL12COMPAT_WINDOW_SCALING",
                                "SDL12COMPAT_SCALE_METHOD", "SDL12COMPAT_SYNC_TO_VBLANK", "SDL_VIDEODRIVER",
                                "SDL_AUDIODRIVER"}) {
        EXPECT_NE(std::string::npos, o.out.find(topic)) << topic;
      }
    }
  }
}

// The scene table as the scripts read it, typed in here by hand; printed without touching SDL
// or the data.
TEST_F(Programs, ListScenesPrintsEachSceneAndItsFirstPosition) {
  fs::remove_all(dir / "data");
  const Outcome o = run(program("vorlakine"), {"--list-scenes"}, dir, no_devices, std::chrono::milliseconds(0));
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("", o.err);
  EXPECT_EQ("towers 0\nsparks 300\ntiles 500\npainting 700\ncross-fade 900\nobject 1000\nbranches 1200\n"
            "last-image 1340\n",
            o.out);
}

}  // namespace
