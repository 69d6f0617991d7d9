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

// Runs a program in `cwd` with extra environment entries; sends SIGTERM after
// `terminate_after` if it is still running then (zero: never). A program still running
// after `give_up_after` is killed and reported as not having exited.
Outcome run(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
            const std::vector<std::string>& env_extra, std::chrono::milliseconds terminate_after,
            std::chrono::milliseconds give_up_after = std::chrono::milliseconds(60000)) {
  const fs::path out_file = cwd / "stdout.txt", err_file = cwd / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // In a cross build the program runs under the same emulator as this test.
  std::vector<std::string> argv_s;
  const std::string runner = VK_PROGRAM_RUNNER;
  for (std::size_t start = 0; !runner.empty() && start <= runner.size();) {
    const std::size_t end = std::min(runner.find('|', start), runner.size());
    argv_s.push_back(runner.substr(start, end - start));
    start = end + 1;
  }
  argv_s.push_back(program);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) env_s.emplace_back(*e);
  env_s.insert(env_s.end(), env_extra.begin(), env_extra.end());
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  const fs::path old = fs::current_path();
  fs::current_path(cwd);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  Outcome o;
  if (rc != 0) return o;

  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  bool terminated = false;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (!terminated && terminate_after.count() > 0 && std::chrono::steady_clock::now() - start > terminate_after) {
      kill(pid, SIGTERM);
      terminated = true;
    }
    if (std::chrono::steady_clock::now() - start > give_up_after) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      o.out = read_all(out_file);
      o.err = "still running after the time limit; killed\n" + read_all(err_file);
      return o;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = read_all(out_file);
  o.err = read_all(err_file);
  return o;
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
    EXPECT_EQ("vorlakine: data/circle34.png: not found; run the program from the folder that holds data/\n", o.err);
  }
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
      {"gun.bare", nullptr, "", "", "data/gun.bare: not found; run the program from the folder that holds data/"},
      {"gun.bare", "", huge_vertex_count, "", "data/gun.bare: "},
      {"kestrova_4.mod", nullptr, "", "", "data/kestrova_4.mod: not found; run the program"},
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

TEST_F(Programs, ShowPlaysToItsEndByItselfAndExitsZero) {
  // The whole song through the dummy sound device, which paces roughly in real time (about
  // 100 s). Nothing asks it to stop, so a normal exit means the song's end ended it.
  const Outcome o = run(program("vorlakine"), {}, dir, headless, std::chrono::milliseconds(0),
                        std::chrono::milliseconds(400000));
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("", o.out);
}

}  // namespace
