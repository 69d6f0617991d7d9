// Plays a module through the SDL audio device exactly as the show opens it (44100 Hz, 256-frame
// buffers, 50 ticks per second) until the song passes a position, then compares every row's
// stamp (row_start_time) with the audio thread's progress when that row started: the frames
// mixed before it, and the tick count at which the callback started it. A row is stamped by
// the run that follows its first tick's start (in the same callback or the next) with that
// callback's tick count plus its offset and the buffer, less the 4096-frame output latency:
// about 87 ms before the callback, later by the gap to the next callback when that one
// stamps it. stamp - frames / 44.1 stays constant on a device that takes 44100 frames per
// second of tick count and otherwise follows the device's own pace in a straight line; what
// departs from that line is callback jitter, and must not grow over the run.
//   music_soak MODULE [LAST_POSITION]     (default: the show's last position)
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/data_file.h"
#include "music/audio_sdl.h"
#include "music/music.h"
#include "runtime/song_positions.h"

namespace {

constexpr int TICKS_PER_SECOND = 50;
constexpr uint32_t POLL_MS = 10;
constexpr uint32_t GIVE_UP_MS = 20 * 60 * 1000;

// First frame of each row the replayer started, by order * 64 + row. Written by the audio
// thread inside the callback (under the audio lock), read after the device is closed.
struct RowMark {
  bool seen;
  int64_t frame;
  uint32_t callback_ms;
};
using RowMarks = std::vector<RowMark>;

// The row observer: `context` is the run's RowMarks.
void note_row(const music::RowStart& start, void* context) {
  RowMarks& marks = *static_cast<RowMarks*>(context);
  const int32_t index = music::row_index(start.order, start.row);
  if (start.order < 0 || start.row < 0 || start.row > 63 || index >= music::ROW_TIME_COUNT) return;
  RowMark& m = marks[std::size_t(index)];
  if (!m.seen) m = {true, start.frame, SDL_GetTicks()};
}

int64_t frames_mixed(music::Music& music, common::Clock& clock) {
  common::AudioLock lock(clock);
  return music::music_frames_mixed(music);
}

// The show's own module is under 1 MB; a real one may be a few.
constexpr std::size_t MODULE_FILE_MAX_BYTES = std::size_t{8} << 20;

struct Options {
  const char* module_path = nullptr;
  int32_t last_position = runtime::LAST_POSITION;
};

// The command line; false (after the usage line) when it is not one.
bool parse_options(int argc, char** argv, Options& options) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: music_soak MODULE [LAST_POSITION]\n");
    return false;
  }
  options.module_path = argv[1];
  if (argc > 2) options.last_position = std::atoi(argv[2]);
  return true;
}

// What playing on the device showed: where the song got to and the device's own pace.
struct Played {
  std::string driver;
  int32_t position = 0;
  uint32_t first_ms = 0, last_ms = 0;  // frames mixed against the tick count, from the first mixed frame
  int64_t first_frames = 0, last_frames = 0;
};

// Plays `image` on the SDL device until the song passes `last_position` (or 20 minutes pass),
// noting every row's start; false, having said why, when the device or the module fails.
bool play_on_device(music::Music& music, const std::vector<uint8_t>& image, int32_t last_position, RowMarks& marks,
                    Played& played) {
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER) < 0) {
    std::fprintf(stderr, "music_soak: SDL_Init: %s\n", SDL_GetError());
    return false;
  }
  music::AudioDevice device;
  if (music::music_open(device, music, music::MUSIC_RATE, music::DEVICE_BUFFER_FRAMES) != 1) {
    std::fprintf(stderr, "music_soak: %s (%s)\n", device.error, device.device_error.c_str());
    return false;
  }
  char driver[64] = "";
  SDL_AudioDriverName(driver, sizeof driver);
  played.driver = driver;
  music::music_set_row_observer(music, note_row, &marks);
  if (music::music_load(music, image.data(), image.size()) != 1) {
    std::fprintf(stderr, "music_soak: %s\n", music::music_error(music));
    return false;
  }
  common::Clock& clock = music::sdl_clock();
  music::music_start(device, music, TICKS_PER_SECOND);

  const uint32_t start_ms = SDL_GetTicks();
  while (uint32_t(played.position) <= uint32_t(last_position) && SDL_GetTicks() - start_ms < GIVE_UP_MS) {
    SDL_Delay(POLL_MS);
    played.position = music::music_frame_sync(music, clock);
    const int64_t frames = frames_mixed(music, clock);
    if (frames > 0 && played.first_frames == 0) {
      played.first_ms = SDL_GetTicks();
      played.first_frames = frames;
    }
    played.last_ms = SDL_GetTicks();
    played.last_frames = frames;
  }
  SDL_CloseAudio();
  return true;
}

// Per started row: its first frame in ms of audio (x), stamp - that (d), and the stamp's lead
// on the callback that started it.
struct RowFit {
  std::vector<double> xs, ds, leads;
  double max_drift = 0.0;     // of d from the first row's
  double slope = 0.0;         // of the straight line through d: the device's own pace
  double max_residual = 0.0;  // the largest departure from that line
};

// The rows' stamps against the audio thread's progress; false with fewer than two rows.
bool fit_rows(music::Music& music, const RowMarks& marks, RowFit& fit) {
  common::Clock& clock = music::sdl_clock();
  for (int32_t index = 0; index < music::ROW_TIME_COUNT; ++index) {
    const RowMark& m = marks[std::size_t(index)];
    if (!m.seen) continue;
    const int32_t stamp = music::row_start_time(music, clock, music::position_of_row_index(index));
    if (stamp == music::ROW_TIME_UNSET) continue;
    const double audio_ms = double(m.frame) * 1000.0 / music::MUSIC_RATE;
    fit.xs.push_back(audio_ms);
    fit.ds.push_back(double(stamp) - audio_ms);
    fit.leads.push_back(double(int32_t(uint32_t(stamp) - m.callback_ms)));
  }
  if (fit.xs.size() < 2) return false;
  const std::vector<double>& xs = fit.xs;
  const std::vector<double>& ds = fit.ds;
  for (const double d : ds) fit.max_drift = std::max(fit.max_drift, std::fabs(d - ds.front()));
  const double n = double(xs.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    sx += xs[i];
    sy += ds[i];
    sxx += xs[i] * xs[i];
    sxy += xs[i] * ds[i];
  }
  fit.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double intercept = (sy - fit.slope * sx) / n;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    fit.max_residual = std::max(fit.max_residual, std::fabs(ds[i] - (intercept + fit.slope * xs[i])));
  }
  return true;
}

void print_report(const Played& played, const RowFit& fit) {
  const double pace = played.last_ms > played.first_ms ? double(played.last_frames - played.first_frames) * 1000.0 /
                                                             double(played.last_ms - played.first_ms)
                                                       : 0.0;
  std::printf("driver %s; song position reached %d; %zu rows started in %.1f s of audio\n", played.driver.c_str(),
              played.position, fit.xs.size(), fit.xs.back() / 1000.0);
  std::printf("device pace %.0f frames per second of tick count (%.3f of 44100)\n", pace, pace / music::MUSIC_RATE);
  // The stamps' lead on the audio thread, at the start and at the end of the run: equal when
  // the stamps do not drift from the thread's own progress.
  const std::vector<double>& leads = fit.leads;
  const std::size_t edge = std::min<std::size_t>(100, leads.size() / 2);
  double lead_start = 0, lead_end = 0;
  for (std::size_t i = 0; i < edge; ++i) {
    lead_start += leads[i] / double(edge);
    lead_end += leads[leads.size() - 1 - i] / double(edge);
  }
  std::printf("stamp - callback tick count: %.0f .. %.0f ms over every row; mean of the first %zu rows %.1f ms, "
              "of the last %zu %.1f ms\n",
              *std::min_element(leads.begin(), leads.end()), *std::max_element(leads.begin(), leads.end()), edge,
              lead_start, edge, lead_end);
  std::printf("stamp - frames/44.1 at the first row: %.1f ms; largest change over the run: %.1f ms\n", fit.ds.front(),
              fit.max_drift);
  std::printf("straight-line part: %.4f ms per second of audio; largest departure from it: %.1f ms\n",
              fit.slope * 1000.0, fit.max_residual);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) return 2;
  std::vector<uint8_t> image;
  if (const std::string reason = common::read_data_file(options.module_path, MODULE_FILE_MAX_BYTES, image);
      !reason.empty()) {
    std::fprintf(stderr, "music_soak: %s %s\n", options.module_path, reason.c_str());
    return 2;
  }
  auto music_owner = std::make_unique<music::Music>();
  music::Music& music = *music_owner;
  RowMarks marks(music::ROW_TIME_COUNT, RowMark{false, 0, 0});
  Played played;
  if (!play_on_device(music, image, options.last_position, marks, played)) return 1;
  RowFit fit;
  if (!fit_rows(music, marks, fit)) {
    std::fprintf(stderr, "music_soak: fewer than two rows heard\n");
    return 1;
  }
  print_report(played, fit);
  SDL_Quit();
  return 0;
}
