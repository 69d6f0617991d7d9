// The offline capture: frames and sound in step, the same bytes every run, and stills that
// show what each scene must show.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "capture.h"
#include "music/module_builder.h"
#include "frame_file.h"
#include "output_formats.h"
#include "tool_sink.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

bool have_data() { return fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod"); }

using tools_test::read_all;

// Keeps what a capture hands on.
struct Recording final : capture::Sink {
  struct Frame {
    int32_t position;
    int64_t index;
  };
  std::vector<Frame> frames;
  std::map<int32_t, std::vector<uint16_t>> stills;  // first frame at or after each wanted position
  std::vector<int32_t> wanted;
  std::vector<int16_t> sound;
  bool started = false;

  bool start(std::string&) override {
    started = true;
    return true;
  }
  bool frame(common::ConstFrameBuffer f, int32_t position, int64_t index) override {
    frames.push_back({position, index});
    for (int32_t w : wanted)
      if (position >= w && !stills.count(w)) stills[w] = std::vector<uint16_t>(f.begin(), f.end());
    return true;
  }
  bool audio(const int16_t* samples, int count) override {
    sound.insert(sound.end(), samples, samples + 2 * count);
    return true;
  }
  int64_t written() const {
    return std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.index >= 0; });
  }
};

int run_tool(const std::string& args) {
  const std::string cmd = std::string(VK_BUILD_DIR) + "/vorlakine-capture " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Capture, ShortRangeWritesEveryFrameWithItsSoundAndTheSameBytesTwice) {
  if (!have_data()) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  const fs::path out = fs::temp_directory_path() / ("vorlakine-capture-" + std::to_string(getpid()));
  fs::remove_all(out);
  fs::create_directories(out);
  const std::string common_args = "--data " + std::string(VK_DATA_DIR) + " --fps 10 --end 120 --quiet";
  ASSERT_EQ(0, run_tool(common_args + " -o " + (out / "a").string()));
  ASSERT_EQ(0, run_tool(common_args + " -o " + (out / "b").string()));

  std::vector<fs::path> frames;
  for (const auto& e : fs::directory_iterator(out / "a"))
    if (e.path().extension() == ".png") frames.push_back(e.path());
  std::sort(frames.begin(), frames.end());
  // Positions 0 to 120 are 85 rows of 0.12 s: about 102 frames at 10 per second.
  ASSERT_GE(frames.size(), 100u);
  ASSERT_LE(frames.size(), 104u);
  EXPECT_EQ("frame-000000.png", frames.front().filename().string());

  // Each frame is a 320 x 240 RGB PNG (width and height in the header, big-endian).
  const std::string png = read_all(frames.front());
  ASSERT_GT(png.size(), 24u);
  auto be32 = [&](std::size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(320u, be32(16));
  EXPECT_EQ(240u, be32(20));

  // The sound lasts exactly as long as the frames: 4410 stereo frames of 4 bytes each.
  const std::string wav = read_all(out / "a" / "audio.wav");
  EXPECT_EQ(44 + frames.size() * 4410 * 4, wav.size());

  for (const auto& f : frames) EXPECT_EQ(read_all(f), read_all(out / "b" / f.filename())) << f;
  EXPECT_EQ(wav, read_all(out / "b" / "audio.wav"));
  fs::remove_all(out);
}

TEST(Capture, ClearErrorsForAMissingDataFolderOrAnUnwritableOutput) {
  EXPECT_EQ(1, run_tool("--data /nonexistent/data -o /tmp/x.mp4"));
  if (!have_data()) return;
  EXPECT_EQ(1, run_tool("--data " + std::string(VK_DATA_DIR) + " --end 10 -q -o /nonexistent/dir/frames"));
  EXPECT_EQ(2, run_tool("--fps 0"));
  EXPECT_EQ(2, run_tool("--scale 5"));
}

struct ToolRun {
  int status;
  std::string err;
};

ToolRun run_tool_err(const std::string& args) {
  const fs::path err = fs::temp_directory_path() / ("vorlakine-capture-err-" + std::to_string(getpid()));
  const std::string cmd = std::string(VK_BUILD_DIR) + "/vorlakine-capture " + args + " >/dev/null 2>" + err.string();
  const int status = std::system(cmd.c_str());
  ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_all(err)};
  fs::remove(err);
  return r;
}

// What cannot be done is refused with the reason before anything is written, and an
// existing output is left as it was.
TEST(Capture, ImpossibleRequestsAreRefusedBeforeAnyOutputIsTouched) {
  if (!have_data()) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  const fs::path out = fs::temp_directory_path() / ("vorlakine-refusals-" + std::to_string(getpid()));
  fs::remove_all(out);
  fs::create_directories(out / "frames");
  fs::create_directories(out / "folder.mp4");
  std::ofstream(out / "frames" / "audio.wav") << "keep";
  // A data folder whose mesh is a folder: unusable, found only once loading starts.
  const fs::path bad_data = out / "data";
  fs::create_directories(bad_data);
  for (const auto& f : fs::directory_iterator(VK_DATA_DIR)) fs::copy_file(f.path(), bad_data / f.path().filename());
  fs::remove(bad_data / "gun.bare");
  fs::create_directories(bad_data / "gun.bare");

  const std::string data = " -q --data " + std::string(VK_DATA_DIR);
  const std::string frames = (out / "frames").string();
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {data + " --start 200 --end 100 -o " + frames, 2, "--start 200 comes after --end 100"},
      {data + " --start 1400 -o " + frames, 2, "--start 1400 is past the show's end (position 1362)"},
      {data + " --still 1400 -o " + frames, 2, "--still 1400 is past the show's end"},
      {data + " --still 500 --end 100 -o " + frames, 2, "--still 500 is past --end 100"},
      {data + " --still 100", 2, "--still needs --output"},
      {data + " -o " + (out / "x.avi").string(), 2, "cannot tell what to write from the name"},
      {data + " -o " + (out / "folder.mp4").string(), 2, "is a folder, not a video file name"},
      {" -q --data " + bad_data.string() + " -o " + frames, 1, "gun.bare: is a folder, not a file"},
      {data + " --fps 2 --start 1070 --end 1080 -o " + frames, 2, "no song position lies from 1070 to 1080"},
      // Row 1010 lasts 0.12 s: no frame of 0.5 s shows it. Found only by playing; the
      // folder, there before, stays as it was.
      {data + " --fps 2 --start 1010 --end 1010 -o " + frames, 1, "no frame of the show shows a position from 1010 to 1010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = run_tool_err(c.args);
    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    EXPECT_FALSE(fs::exists(out / "x.avi"));
    EXPECT_EQ("keep", read_all(out / "frames" / "audio.wav"));
    EXPECT_FALSE(fs::exists(out / "frames" / "audio.wav.part"));
    EXPECT_FALSE(fs::exists(out / "still-100.png"));
  }
  // --format null renders and says it wrote nothing.
  const ToolRun r = run_tool_err("--data " + std::string(VK_DATA_DIR) + " --format null --fps 5 --end 20");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("frames rendered (nothing written but stills)")) << r.err;
  fs::remove_all(out);
}

// A data folder with the show's pictures and mesh and a module of our choosing.
fs::path data_with_module(const std::vector<uint8_t>& module, const char* name) {
  const fs::path dir = fs::temp_directory_path() / (std::string("vorlakine-") + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& f : fs::directory_iterator(VK_DATA_DIR)) fs::copy_file(f.path(), dir / f.path().filename());
  std::ofstream(dir / "kestrova_4.mod", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));
  return dir;
}

// A song that stops making progress (it comes back to a row it played, or holds a row for
// ever) never reaches the show's end: the capture ends a second after that is heard, says
// why and fails. A module the player refuses fails before any output is started.
TEST(Capture, ASongThatStopsMakingProgressEndsTheCaptureWithTheReason) {
  if (!have_data()) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  struct Case {
    const char* name;
    std::vector<uint8_t> module;
    const char* says;
    int32_t last_position;  // what the last frame shows
    double heard_s;          // when progress ended
  };
  music_test::ModuleBuilder one_order;
  one_order.song({0});
  music_test::ModuleBuilder held;
  held.song({0, 1}).cell(1, 3, 0, 0, music_test::NO_NOTE, 0xF, 0x00);
  // Rows 1 and 2 loop back to row 0 on one channel, sharing its count: it never runs out.
  music_test::ModuleBuilder endless_loop;
  endless_loop.song({0, 1})
      .cell(0, 1, 0, 0, music_test::NO_NOTE, 0xE, 0x61)
      .cell(0, 2, 0, 0, music_test::NO_NOTE, 0xE, 0x61);
  const Case cases[] = {
      {"one order", one_order.build(), "order 0 row 0 returns to a row already played", 63, 64 * 0.12},
      {"held row", held.build(), "order 1 row 3 stops the tick counter", 103, 67 * 0.12},
      {"endless pattern loop", endless_loop.build(), "order 0 row 0 returns to a row already played", 2, 5 * 0.12},
      {"refused module", std::vector<uint8_t>(10, 0), "kestrova_4.mod: not a module the player can play", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = data_with_module(c.module, "stall");
    capture::Options o;
    o.data_dir = dir.string();
    o.fps = 10;
    o.progress = false;
    Recording r;
    const capture::Result result = capture::run_capture(o, r);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(std::string::npos, result.error.find(c.says)) << result.error;
    if (c.last_position < 0) {
      EXPECT_FALSE(r.started);
      EXPECT_TRUE(r.frames.empty());
    } else {
      EXPECT_TRUE(r.started);
      EXPECT_TRUE(result.song_stalled);
      ASSERT_FALSE(r.frames.empty());
      EXPECT_EQ(c.last_position, r.frames.back().position);
      EXPECT_NEAR(c.heard_s + 1.0, result.show_seconds, 0.2);
    }
    fs::remove_all(dir);
  }
}

// Loops nested on eight channels (speed 1, E6F on another channel each row) pass through
// 16^8 states before they end: the capture ends them once the song has played its rows
// sixteen times over, in bounded time and memory, and says why. A song that comes back to
// order 0 with a loop count left over (B03 and E61 on one row, a later B00) is not stuck:
// it plays on to the show's end.
TEST(Capture, LoopsNestedTooDeepEndTheCaptureButARowPlayedAgainInAnotherStateDoesNot) {
  if (!have_data()) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  music_test::ModuleBuilder nested("8CHN", 8);
  nested.song({0}).cell(0, 0, 7, 0, music_test::NO_NOTE, 0xF, 0x01);
  for (int r = 0; r < 8; ++r) nested.cell(0, r, r, 0, music_test::NO_NOTE, 0xE, 0x6F);
  music_test::ModuleBuilder comes_back;
  std::vector<uint8_t> orders = {0, 1, 2};
  for (int i = 3; i < 14; ++i) orders.push_back(0);
  comes_back.song(orders)
      .cell(1, 4, 0, 0, music_test::NO_NOTE, 0xB, 0x03)
      .cell(1, 4, 1, 0, music_test::NO_NOTE, 0xE, 0x61)
      .cell(2, 8, 0, 0, music_test::NO_NOTE, 0xB, 0x00);
  // The capture at 2 frames a second up to `end`, on a data folder with `module`.
  auto capture_module = [](const std::vector<uint8_t>& module, int32_t end, Recording& r) {
    const fs::path dir = data_with_module(module, "loops");
    capture::Options o;
    o.data_dir = dir.string();
    o.fps = 2;
    o.end_position = end;
    o.progress = false;
    const capture::Result result = capture::run_capture(o, r);
    fs::remove_all(dir);
    return result;
  };
  {
    Recording r;
    // --end 10 is never reached: the song stays at rows 0 to 7.
    const capture::Result result = capture_module(nested.build(), 10, r);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.song_stalled);
    EXPECT_NE(std::string::npos, result.error.find("is still inside loops after 1024 rows")) << result.error;
    // 1024 rows of one tick (20 ms), and the second after.
    EXPECT_NEAR(1025 * 0.02 + 1.0, result.show_seconds, 0.6);
  }
  {
    Recording r;
    const capture::Result result = capture_module(comes_back.build(), 0x7FFFFFFF, r);
    EXPECT_TRUE(result.ok) << result.error;
    ASSERT_FALSE(r.frames.empty());
    EXPECT_GE(r.frames.back().position, 1300);
    // Order 0 twice, then orders 1 and 3 to 13: order 2 (the way back) is played once.
    EXPECT_NEAR((64 + 5 + 9 + 64 + 5 + 11 * 64) * 0.12, result.show_seconds, 3.0);
  }
}

// A still is of the first frame that shows its position itself, when one does: a song that
// skips the row and comes back to it later shows it then; until then the first frame past
// it stands in.
TEST(Capture, AStillShowsItsOwnPositionWhenAFrameDoes) {
  const fs::path dir = fs::temp_directory_path() / ("vorlakine-stills-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  capture::Options o;
  o.output = dir.string();
  o.format = "null";
  o.stills = {100, 200};
  const capture::OutputFormat& null_format = *capture::find_output_format("null");
  std::vector<uint16_t> a(common::FRAME_PIXELS, 0x1111), b(common::FRAME_PIXELS, 0x2222), c(common::FRAME_PIXELS, 0x3333);
  std::string error;
  {
    capture::ToolSink sink(o, null_format, dir.string() + "/", false, {});
    ASSERT_TRUE(sink.start(error)) << error;
    ASSERT_TRUE(sink.frame(common::ConstFrameBuffer(a.data(), a.size()), 101, -1));
    ASSERT_TRUE(sink.frame(common::ConstFrameBuffer(b.data(), b.size()), 100, -1));
    ASSERT_TRUE(sink.frame(common::ConstFrameBuffer(c.data(), c.size()), 100, -1));
    ASSERT_TRUE(sink.frame(common::ConstFrameBuffer(c.data(), c.size()), 201, -1));
    EXPECT_TRUE(sink.missing_stills().empty());
    ASSERT_TRUE(sink.finish(error)) << error;
  }
  auto png_of = [&](const std::vector<uint16_t>& f) {
    const std::vector<uint8_t> bytes = capture::encode_frame_png(common::ConstFrameBuffer(f.data(), f.size()), 1, error);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(png_of(b), read_all(dir / "still-100.png"));  // the first showing 100, not the 101 before it
  EXPECT_EQ(png_of(c), read_all(dir / "still-200.png"));  // none shows 200: the first past it
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"still-100.png", "still-200.png"}), names);
  fs::remove_all(dir);
}

TEST(Capture, ARowsFirstSoundAndTheFirstFrameShowingItAreWithinOneFrame) {
  if (!have_data()) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  // Silence but for a loud short click on chosen rows.
  const std::vector<int32_t> click_positions = {0, 16, 37, 100, 163, 205, 248};
  music_test::ModuleBuilder b;
  music_test::SampleSpec click;
  click.length_words = 32;
  click.data.assign(64, 0);
  for (int i = 2; i < 40; ++i) click.data[std::size_t(i)] = int8_t(i % 2 ? 100 : -100);
  b.sample(1, click).song({0, 1, 2, 3});
  for (int32_t p : click_positions) b.cell(p / 100, p % 100, 0, 1, 36);
  const fs::path dir = data_with_module(b.build(), "sync");

  // 50 fps: 20 ms frames. 60 fps: frame times that are no whole number of milliseconds
  // (16.67 ms), which the virtual clock must not round frame by frame. 48 fps: 918.75 sound
  // frames a frame, so the sound of a frame is 918 or 919 frames long.
  for (const int fps : {50, 60, 48}) {
    SCOPED_TRACE(fps);
    capture::Options o;
    o.data_dir = dir.string();
    o.fps = fps;
    o.end_position = 300;
    o.progress = false;
    Recording r;
    const capture::Result result = capture::run_capture(o, r);
    ASSERT_TRUE(result.ok) << result.error;
    // The sound is exactly as long as the frames: frame n covers sound frames
    // floor(n * 44100 / fps) up to floor((n + 1) * 44100 / fps).
    ASSERT_EQ(r.written() * 44100 / fps, int64_t(r.sound.size() / 2));
    // The last frame written is the last one showing a position up to --end: the frame
    // after it (rendered, not written) shows a later one.
    ASSERT_GE(r.frames.size(), 2u);
    EXPECT_EQ(-1, r.frames.back().index);
    EXPECT_GT(r.frames.back().position, 300);
    const Recording::Frame& last = r.frames[r.frames.size() - 2];
    EXPECT_EQ(r.written() - 1, last.index);
    EXPECT_LE(last.position, 300);

    // Click onsets: the first sounding frame after at least 0.1 s of silence.
    std::vector<double> onsets_ms;
    int64_t last_sound = -100000;
    for (std::size_t i = 0; i < r.sound.size() / 2; ++i) {
      if (r.sound[2 * i] == 0 && r.sound[2 * i + 1] == 0) continue;
      if (int64_t(i) - last_sound > 4410) onsets_ms.push_back(double(i) * 1000.0 / 44100.0);
      last_sound = int64_t(i);
    }
    ASSERT_EQ(click_positions.size(), onsets_ms.size());
    for (std::size_t k = 0; k < click_positions.size(); ++k) {
      SCOPED_TRACE(click_positions[k]);
      const auto shown = std::find_if(r.frames.begin(), r.frames.end(),
                                      [&](const Recording::Frame& f) { return f.position >= click_positions[k]; });
      ASSERT_NE(r.frames.end(), shown);
      // Within a frame, and the 5.8 ms of one 256-frame mixing run: a row's position is
      // stamped per run, on the millisecond clock.
      const double frame_ms = double(shown->index) * 1000.0 / fps;
      EXPECT_LE(std::abs(frame_ms - onsets_ms[k]), 1000.0 / fps + 256 * 1000.0 / 44100)
          << "frame " << frame_ms << " ms, sound " << onsets_ms[k] << " ms";
    }
  }
  fs::remove_all(dir);
}

// Colour fields of an RGB565 pixel on a 0..255 scale.
struct Rgb {
  int r, g, b;
};
Rgb rgb(uint16_t p) { return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31}; }

struct Census {
  double black = 0, dark = 0, grey = 0, bright = 0, colourful = 0, mean = 0;
  int distinct = 0;
};
Census census(const std::vector<uint16_t>& f, int x0 = 0, int x1 = 319) {
  Census c;
  std::map<uint16_t, int> seen;
  int n = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = x0; x <= x1; ++x) {
      const uint16_t p = f[std::size_t(y * 320 + x)];
      const Rgb v = rgb(p);
      const int hi = std::max({v.r, v.g, v.b}), lo = std::min({v.r, v.g, v.b});
      c.black += (p & 0xFFDF) == 0;
      c.grey += hi - lo <= 24;
      c.bright += (v.r + v.g + v.b) / 3 >= 128;
      c.dark += (v.r + v.g + v.b) / 3 < 96;
      c.colourful += hi - lo >= 64;
      c.mean += (v.r + v.g + v.b) / 3.0;
      ++seen[p];
      ++n;
    }
  c.black /= n, c.dark /= n, c.grey /= n, c.bright /= n, c.colourful /= n, c.mean /= n;
  c.distinct = int(seen.size());
  return c;
}

TEST(Capture, OneStillPerSceneShowsWhatTheSceneMustShow) {
  if (!have_data()) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  capture::Options o;
  o.data_dir = VK_DATA_DIR;
  o.fps = 25;
  o.progress = false;
  Recording r;
  r.wanted = {150, 400, 600, 750, 950, 1050, 1250, 1350};
  const capture::Result result = capture::run_capture(o, r);
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(r.wanted.size(), r.stills.size());

  const Census towers = census(r.stills[150]);
  EXPECT_GT(towers.distinct, 200);   // a picture, not a fill
  EXPECT_LT(towers.bright, 0.5);     // night towers

  const Census sparks = census(r.stills[400], 94, 319);  // right of the music plate
  EXPECT_GT(sparks.bright, 0.6);     // pale noise
  EXPECT_GT(sparks.dark, 0.02);      // with dark spark trails (and moths) in it

  const Census tiles = census(r.stills[600], 0, 210);   // the tiles left of the banner
  EXPECT_GT(tiles.black, 0.15);      // the mask's holes
  EXPECT_GT(tiles.colourful, 0.1);   // the coloured circles

  const Census painting = census(r.stills[750]);
  EXPECT_GT(painting.grey, 0.95);    // grey strokes, not yet tinted
  EXPECT_LT(painting.distinct, 100); // in the 32 greys of the untinted palette (and old-film halves)

  const Census fade = census(r.stills[950]);
  EXPECT_GT(fade.colourful, 0.05);   // colour is coming in

  const Census dots = census(r.stills[1050], 140, 319);  // right of the credits
  EXPECT_GT(dots.black, 0.3);        // dots on black
  EXPECT_GT(dots.distinct, 30);

  const Census branches = census(r.stills[1250], 0, 200);
  EXPECT_GT(branches.bright, 0.6);   // the noise the branches grow on

  const Census last = census(r.stills[1350]);
  EXPECT_GT(last.distinct, 100);
}

// The format table: chosen by name or by a video's name ending, named in messages, and the
// encoder told the frame as it is (320 x 240 RGB565) at the rate and scale asked for.
TEST(CaptureFormats, NamesEndingsAndTheEncodersArguments) {
  struct Case {
    const char* output;
    const char* video;  // the format its name chooses, or null
  };
  const Case cases[] = {{"show.mp4", "mp4"}, {"dir/show.webm", "webm"}, {"show.MP4", nullptr},
                        {"show.avi", nullptr}, {"frames", nullptr}, {"mp4", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const capture::OutputFormat* f = capture::video_format_of(c.output);
    if (c.video == nullptr) {
      EXPECT_EQ(nullptr, f);
    } else {
      ASSERT_NE(nullptr, f);
      EXPECT_EQ(c.video, f->name);
      EXPECT_EQ(f, capture::find_output_format(c.video));
    }
  }
  EXPECT_EQ("mp4, webm, png or null", capture::output_format_names());
  EXPECT_EQ(nullptr, capture::find_output_format("gif"));
  EXPECT_EQ(capture::Writes::png_frames, capture::find_output_format("png")->writes);
  EXPECT_EQ(capture::Writes::nothing, capture::find_output_format("null")->writes);

  const capture::OutputFormat& webm = *capture::find_output_format("webm");
  const std::vector<std::string> encode = capture::encode_arguments(webm, 25, 3, "v.mkv");
  const std::vector<std::string> head = {"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pixel_format",
                                         "rgb565le", "-video_size", "320x240", "-framerate", "25", "-i", "-",
                                         "-vf", "scale=iw*3:ih*3:flags=neighbor", "-c:v", "libvpx-vp9"};
  ASSERT_GT(encode.size(), head.size());
  EXPECT_EQ(head, std::vector<std::string>(encode.begin(), encode.begin() + std::ptrdiff_t(head.size())));
  EXPECT_EQ("v.mkv", encode.back());
  // Scale 1 adds no filter.
  const std::vector<std::string> plain = capture::encode_arguments(webm, 25, 1, "v.mkv");
  EXPECT_EQ(encode.size() - 2, plain.size());
  EXPECT_EQ("-c:v", plain[14]);

  const std::vector<std::string> mux =
      capture::mux_arguments(*capture::find_output_format("mp4"), "v.mkv", "a.wav", "out.part");
  const std::vector<std::string> expected = {"ffmpeg", "-y",  "-loglevel", "error", "-i", "v.mkv", "-i", "a.wav",
                                             "-c:v",   "copy", "-c:a",     "aac",   "-b:a", "192k", "-movflags",
                                             "+faststart", "-f", "mp4", "out.part"};
  EXPECT_EQ(expected, mux);
}

}  // namespace
