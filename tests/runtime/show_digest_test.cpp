// Every frame and every sample of the whole show, pinned: the programs' frame loop on a virtual
// clock at 60 frames a second, at an irregular 7 / 16 ms cadence, and with space held for a
// stretch, each presented frame (after the overlays and the old film) hashed together with
// the sound mixed in the device's 256-frame buffers since the frame before, and compared
// with tests/runtime/show_digests.txt.
//
// The show as it stands was checked frame by frame from outside; this keeps it there. A
// change that moves a pixel or a sample fails here with the first frame that differs (its
// time, song position and scene) and how many differ, and leaves that frame of every scene
// it reaches as a PPM in the build folder's show-digest-changes/. scripts/update-digests
// rewrites the file for an intended change and puts those frames on one contact sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#ifndef VK_NO_THREADS
#include <atomic>
#include <thread>
#endif
#include <vector>

#include "fx2d/paint_table.h"
#include "music/music.h"
#include "runtime/frame_loop.h"
#include "runtime/offline_show.h"
#include "runtime/scenes/scenes.h"
#include "runtime/show_data.h"
#include "runtime/timeline.h"
#include "runtime/virtual_host.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// 32-bit words in, 32 bits out: the block step and finaliser of a well-known non-cryptographic
// hash, cheap enough for 38,400 words a frame even in the sanitizer build and under emulation,
// and the same on every platform (words are built from 16-bit values, not read in host order).
class Hash {
 public:
  explicit Hash(uint32_t seed = 0) : h_(seed) {}
  void add(uint32_t w) {
    w *= 0xCC9E2D51u;
    w = (w << 15) | (w >> 17);
    w *= 0x1B873593u;
    h_ ^= w;
    h_ = (h_ << 13) | (h_ >> 19);
    h_ = h_ * 5 + 0xE6546B64u;
    ++words_;
  }
  void add16(const uint16_t* v, std::size_t n) {
    std::size_t i = 0;
    for (; i + 1 < n; i += 2) add(uint32_t(v[i]) | uint32_t(v[i + 1]) << 16);
    if (i < n) add(v[i]);
  }
  uint32_t value() const {
    uint32_t h = h_ ^ words_;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
  }

 private:
  uint32_t h_;
  uint32_t words_ = 0;
};

// How a run moves the clock and when it holds space.
struct RunSpec {
  const char* name;
  bool alternate_7_16;         // false: 60 frames a second (frame n at n * 1000 / 60 ms)
  uint32_t space_from_ms = 0;  // space is held on frames from .. before
  uint32_t space_until_ms = 0;
};

const RunSpec RUN_60FPS{"60fps", false};
const RunSpec RUN_7_16{"7-16ms", true};
// Held for 1.2 s from the middle of the tiles (about 18 s of music skipped, a quarter of a
// second per frame): whole position ranges are never drawn, the painting starts late with
// position 832 heard while skipping, and plays on normally into the cross-fade.
const RunSpec RUN_FAST_FORWARD{"60fps-space-held", false, 48000, 49200};
const RunSpec* const ALL_RUNS[] = {&RUN_60FPS, &RUN_7_16, &RUN_FAST_FORWARD};

struct FrameDigest {
  uint32_t time_ms;
  int32_t position;
  Scene scene;
  uint32_t digest;
};

struct RunDigest {
  std::vector<uint32_t> frames;
  uint32_t pictures = 0;  // every frame's picture hash, in order
  uint32_t sound = 0;     // every sample mixed for the device, in order
};

class DigestHost final : public VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  bool space_held = false;
  Hash picture_stream{1}, sound_stream{2};
  uint32_t last_picture = 0;
  Hash frame_sound{3};  // the sound since the last frame was presented
  common::ConstFrameBuffer last_frame{static_cast<const uint16_t*>(nullptr), common::FRAME_PIXELS};

  void handle_events(InputState& state) override { state.space_held = space_held ? 1 : 0; }

 protected:
  void on_present(common::ConstFrameBuffer frame) override {
    Hash h(4);
    h.add16(frame.data(), frame.size());
    last_picture = h.value();
    picture_stream.add(last_picture);
    last_frame = frame;
  }
  void on_audio(const int16_t* samples, int count) override {
    const auto* s = reinterpret_cast<const uint16_t*>(samples);
    frame_sound.add16(s, std::size_t(count) * 2);
    sound_stream.add16(s, std::size_t(count) * 2);
  }
};

// ---- the digest file: "run NAME frames N pictures P sound S", then one line per frame ----

std::string hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", unsigned(v));
  return text;
}

struct DigestFile {
  std::string header;                 // comment lines at the top, kept as they are
  std::map<std::string, RunDigest> runs;
  bool read_ok = false;
};

DigestFile read_digest_file(const std::string& path) {
  DigestFile file;
  std::ifstream in(path);
  if (!in) return file;
  std::string line;
  RunDigest* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (file.runs.empty()) file.header += line + "\n";
      continue;
    }
    if (line.rfind("run ", 0) == 0) {
      std::istringstream words(line);
      std::string run, name, frames_word, pictures_word, sound_word, pictures, sound;
      std::size_t count = 0;
      words >> run >> name >> frames_word >> count >> pictures_word >> pictures >> sound_word >> sound;
      if (!words || frames_word != "frames" || pictures_word != "pictures" || sound_word != "sound") return {};
      current = &file.runs[name];
      current->frames.reserve(count);
      current->pictures = uint32_t(std::stoul(pictures, nullptr, 16));
      current->sound = uint32_t(std::stoul(sound, nullptr, 16));
      continue;
    }
    if (current == nullptr || line.size() != 8) return {};
    current->frames.push_back(uint32_t(std::stoul(line, nullptr, 16)));
  }
  file.read_ok = true;
  return file;
}

bool write_digest_file(const std::string& path, const DigestFile& file) {
  std::ofstream out(path, std::ios::trunc);
  out << file.header;
  for (const RunSpec* spec : ALL_RUNS) {
    const auto it = file.runs.find(spec->name);
    if (it == file.runs.end()) continue;
    const RunDigest& r = it->second;
    out << "run " << spec->name << " frames " << r.frames.size() << " pictures " << hex8(r.pictures) << " sound "
        << hex8(r.sound) << "\n";
    for (uint32_t d : r.frames) out << hex8(d) << "\n";
  }
  return bool(out);
}

const char* const FILE_HEADER =
    "# Digests of every presented frame of the show and of the sound mixed before it, one line a\n"
    "# frame, per run (see tests/runtime/show_digest_test.cpp). Written by scripts/update-digests:\n"
    "# look at the changed frames it shows before committing a new version of this file.\n";

// A frame as a binary PPM, widened the way a display widens RGB565.
void write_ppm(const fs::path& path, common::ConstFrameBuffer frame) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P6\n" << common::FRAME_WIDTH << " " << common::FRAME_HEIGHT << "\n255\n";
  std::vector<unsigned char> rgb(std::size_t(common::FRAME_PIXELS) * 3);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const uint16_t v = frame[i];
    const unsigned r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    rgb[i * 3] = static_cast<unsigned char>(r << 3 | r >> 2);
    rgb[i * 3 + 1] = static_cast<unsigned char>(g << 2 | g >> 4);
    rgb[i * 3 + 2] = static_cast<unsigned char>(b << 3 | b >> 2);
  }
  out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

std::string describe(const FrameDigest& f, std::size_t index) {
  std::ostringstream s;
  s << "frame " << index << " at " << f.time_ms / 1000 << "." << (f.time_ms % 1000 < 100 ? "0" : "")
    << (f.time_ms % 1000 < 10 ? "0" : "") << f.time_ms % 1000 << " s, song position " << f.position;
  if (f.position >= 0)
    s << " (order " << music::order_of_position(f.position) << ", row " << music::row_of_position(f.position) << ")";
  s << ", scene " << scene_name(f.scene);
  return s.str();
}

ShowData data;

// The show's assets, loaded once for every run of this process as the programs load them.
const ShowData* loaded_data() {
  static const bool loaded = [] {
    const LoadResult r = load_show_data(data, VK_DATA_DIR, PROGRAM_SEED);
    EXPECT_EQ(LoadStatus::ok, r.status) << r.name << " " << r.reason;
    return r.status == LoadStatus::ok;
  }();
  return loaded ? &data : nullptr;
}

// One run of the show on a Show, a Music and a host of its own, a frame at a time, so that
// runs can be interleaved.
class ShowRun {
 public:
  ShowRun(const RunSpec& spec, const ShowData& assets) : spec_(spec), host_(tune_) {
    show_ = std::make_unique<Show>();
    start_run_offline(*show_, tune_, assets, fx2d::paint_rect_table);
    music::music_frame_sync(tune_, host_);
  }

  bool running() const { return running_ && frames_.size() < 30000; }

  // Plays one frame; where `expected` has a different digest for it, the first such frame of
  // each scene is written to `changes_dir`.
  void step(const RunDigest* expected, const fs::path& changes_dir) {
    const std::size_t n = frames_.size();
    host_.advance_to(t_);
    host_.space_held = t_ >= spec_.space_from_ms && t_ < spec_.space_until_ms;
    running_ = run_frame(host_, tune_, *show_, state_);
    Hash h(5);
    h.add(host_.last_picture);
    h.add(host_.frame_sound.value());
    host_.frame_sound = Hash(3);
    const FrameDigest f{t_, music::song_position(tune_), show_->drawn_scene, h.value()};
    frames_.push_back(f);
    run_.frames.push_back(f.digest);
    if (expected != nullptr && (n >= expected->frames.size() || expected->frames[n] != f.digest) &&
        !scene_written_[f.scene]) {
      scene_written_[f.scene] = true;
      char name[96];
      // %lu, not %zu: newlib, the C library of the ARMv4T build, has no C99 length letters.
      std::snprintf(name, sizeof name, "%s-frame%05lu-%ums-pos%d-%s.ppm", spec_.name, static_cast<unsigned long>(n),
                    unsigned(t_), int(f.position), scene_name(f.scene));
      write_ppm(changes_dir / name, host_.last_frame);
    }
    if (spec_.alternate_7_16)
      t_ += n % 2 == 0 ? 7 : 16;
    else
      t_ = uint32_t((n + 1) * 1000 / 60);
  }

  // The digests of the whole run, once it has ended.
  RunDigest finish() {
    EXPECT_FALSE(running_) << spec_.name << ": the show did not end";
    run_.pictures = host_.picture_stream.value();
    run_.sound = host_.sound_stream.value();
    return run_;
  }
  const std::vector<FrameDigest>& frames() const { return frames_; }

 private:
  const RunSpec& spec_;
  std::unique_ptr<Show> show_;  // three work frames: not for the stack
  music::Music tune_;
  DigestHost host_;
  FrameLoopState state_;
  uint32_t t_ = 0;
  bool running_ = true;
  RunDigest run_;
  std::vector<FrameDigest> frames_;
  std::map<Scene, bool> scene_written_;
};

// What differs between a run and its expected digests, or "" when nothing does.
std::string differences(const RunSpec& spec, const RunDigest& run, const RunDigest& expected,
                        const std::vector<FrameDigest>& frames, const fs::path& changes_dir) {
  const std::size_t common_count = std::min(run.frames.size(), expected.frames.size());
  std::size_t first = common_count, differing = 0;
  for (std::size_t i = 0; i < common_count; ++i) {
    if (run.frames[i] == expected.frames[i]) continue;
    if (differing++ == 0) first = i;
  }
  if (differing == 0 && run.frames.size() == expected.frames.size()) return "";
  std::ostringstream what;
  what << "run " << spec.name << ": " << differing << " of " << common_count << " frames differ";
  if (run.frames.size() != expected.frames.size())
    what << ", and the show now has " << run.frames.size() << " frames where it had " << expected.frames.size();
  what << ";\nfirst difference: ";
  if (first < run.frames.size())
    what << describe(frames[first], first);
  else
    what << "the show ends early, after frame " << run.frames.size() - 1;
  what << ";\npictures " << (run.pictures == expected.pictures ? "same" : "differ") << ", sound "
       << (run.sound == expected.sound ? "same" : "differ") << " (over the whole run).\n"
       << "The first changed frame of each scene is in " << changes_dir.string()
       << "; for an intended change, scripts/update-digests rewrites the digests.";
  return what.str();
}

// Frames from an earlier mismatch of this run go, so what lies there is this run's.
fs::path clear_changes(const RunSpec& spec) {
  const fs::path changes_dir = fs::path(VK_BUILD_DIR) / "show-digest-changes";
  std::error_code ec;
  fs::create_directories(changes_dir, ec);
  for (const auto& entry : fs::directory_iterator(changes_dir, ec))
    if (entry.path().filename().string().rfind(std::string(spec.name) + "-frame", 0) == 0) fs::remove(entry.path(), ec);
  return changes_dir;
}

void check_run(const RunSpec& spec) {
  if (!fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod")) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  const std::string path = VK_SHOW_DIGESTS;
  const bool update = std::getenv("VK_UPDATE_DIGESTS") != nullptr;
  DigestFile file = read_digest_file(path);
  if (!update) {
    ASSERT_TRUE(file.read_ok) << path << " is missing or damaged: scripts/update-digests writes it";
  }
  const auto it = file.runs.find(spec.name);
  const RunDigest* expected = it == file.runs.end() ? nullptr : &it->second;
  if (!update) {
    ASSERT_NE(nullptr, expected) << "no run " << spec.name << " in " << path << ": scripts/update-digests writes it";
  }
  const fs::path changes_dir = clear_changes(spec);
  const ShowData* assets = loaded_data();
  ASSERT_NE(nullptr, assets);

  ShowRun play(spec, *assets);
  while (play.running()) play.step(expected, changes_dir);
  const RunDigest run = play.finish();
  ASSERT_FALSE(run.frames.empty());

  if (expected != nullptr) {
    if (const std::string what = differences(spec, run, *expected, play.frames(), changes_dir); !what.empty()) {
      if (!update) ADD_FAILURE() << what;
      else std::printf("%s\n", what.c_str());
    }
  }
  if (update) {
    if (file.header.empty()) file.header = FILE_HEADER;
    file.runs[spec.name] = run;
    ASSERT_TRUE(write_digest_file(path, file)) << "cannot write " << path;
    std::printf("run %s: %lu frames written to %s\n", spec.name, static_cast<unsigned long>(run.frames.size()),
                path.c_str());
  }
}

TEST(ShowDigest, SixtyFramesASecond) { check_run(RUN_60FPS); }
TEST(ShowDigest, SevenAndSixteenMillisecondsAlternating) { check_run(RUN_7_16); }
TEST(ShowDigest, SixtyFramesASecondWithSpaceHeldForAStretch) { check_run(RUN_FAST_FORWARD); }

// How two runs share the process in the tests below.
enum class SideBySide {
  interleaved,  // a frame of one, then a frame of the other, on one thread
  threads,      // each on a thread of its own, at the same time
};

// Two runs over the same loaded assets, each with its own Show, Music and generator, must
// each play exactly as it does alone (the digest file holds the runs alone).
void check_two_runs(SideBySide side) {
  if (!fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod")) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
#ifdef VK_NO_THREADS
  if (side == SideBySide::threads) GTEST_SKIP() << "no threads in this build";
#endif
  const DigestFile file = read_digest_file(VK_SHOW_DIGESTS);
  ASSERT_TRUE(file.read_ok);
  const RunSpec* specs[] = {&RUN_60FPS, &RUN_7_16};
  const ShowData* assets = loaded_data();
  ASSERT_NE(nullptr, assets);
  const RunDigest* expected[2] = {};
  fs::path changes_dir[2];
  std::unique_ptr<ShowRun> runs[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(1u, file.runs.count(specs[i]->name));
    expected[i] = &file.runs.at(specs[i]->name);
    changes_dir[i] = clear_changes(*specs[i]);
    runs[i] = std::make_unique<ShowRun>(*specs[i], *assets);
  }
  if (side == SideBySide::interleaved) {
    while (runs[0]->running() || runs[1]->running()) {
      for (int i = 0; i < 2; ++i)
        if (runs[i]->running()) runs[i]->step(expected[i], changes_dir[i]);
    }
  } else {
#ifndef VK_NO_THREADS
    // The runs keep to the same song position, so every scene of one draws while the same
    // scene of the other does (at other frame times, so with other contents): neither steps
    // past a position the other has not reached yet while the other still plays.
    std::atomic<int32_t> position[2] = {-1, -1};
    std::atomic<bool> playing[2] = {true, true};
    auto play = [&](int i) {
      ShowRun& run = *runs[i];
      while (run.running()) {
        while (playing[1 - i] && position[i] > position[1 - i]) std::this_thread::yield();
        run.step(expected[i], changes_dir[i]);
        position[i] = run.frames().back().position;
      }
      playing[i] = false;
    };
    std::thread other(play, 1);
    play(0);
    other.join();
#endif
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(specs[i]->name);
    const RunDigest run = runs[i]->finish();
    EXPECT_EQ("", differences(*specs[i], run, *expected[i], runs[i]->frames(), changes_dir[i]));
    EXPECT_EQ(expected[i]->pictures, run.pictures);
    EXPECT_EQ(expected[i]->sound, run.sound);
  }
}

// The two cadences draw random numbers at different frames, so any generator, canvas or
// counter the runs shared would show here.
TEST(ShowDigest, TwoRunsInterleavedFrameByFramePlayAsEachDoesAlone) { check_two_runs(SideBySide::interleaved); }

// What a run writes must be its own, scratch included: a buffer an effect draws through and
// rebuilds at every call passes the interleaved test, but two runs drawing through it at once
// spoil each other's frames.
TEST(ShowDigest, TwoRunsOnTwoThreadsAtOncePlayAsEachDoesAlone) { check_two_runs(SideBySide::threads); }

}  // namespace
}  // namespace runtime
