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
//   music_soak MODULE [LAST_POSITION]     (default 1362, the show's last position)
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/data_file.h"
#include "music/audio_sdl.h"
#include "music/music.h"

namespace {

constexpr int AUDIO_FRAMES = 256;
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
std::array<RowMark, music::ROW_TIME_COUNT> marks;

void note_row(const music::RowStart& start, void* /*context*/) {
  const int32_t index = start.order * 64 + start.row;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: music_soak MODULE [LAST_POSITION]\n");
    return 2;
  }
  const int32_t last_position = argc > 2 ? std::atoi(argv[2]) : 1362;
  std::vector<uint8_t> image;
  if (const std::string reason = common::read_data_file(argv[1], MODULE_FILE_MAX_BYTES, image); !reason.empty()) {
    std::fprintf(stderr, "music_soak: %s %s\n", argv[1], reason.c_str());
    return 2;
  }
  if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER) < 0) {
    std::fprintf(stderr, "music_soak: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  static music::Music music;
  music::AudioDevice device;
  if (music::music_open(device, music, music::MUSIC_RATE, AUDIO_FRAMES) != 1) {
    std::fprintf(stderr, "music_soak: %s (%s)\n", device.error, device.device_error.c_str());
    return 1;
  }
  char driver[64] = "";
  SDL_AudioDriverName(driver, sizeof driver);
  music::music_set_row_observer(music, note_row, nullptr);
  if (music::music_load(music, image.data(), image.size()) != 1) {
    std::fprintf(stderr, "music_soak: %s\n", music::music_error(music));
    return 1;
  }
  common::Clock& clock = music::sdl_clock();
  music::music_start(device, music, TICKS_PER_SECOND);

  // The device's pace: frames mixed against the tick count, from the first mixed frame.
  uint32_t first_ms = 0, last_ms = 0;
  int64_t first_frames = 0, last_frames = 0;
  const uint32_t start_ms = SDL_GetTicks();
  int32_t position = 0;
  while (uint32_t(position) <= uint32_t(last_position) && SDL_GetTicks() - start_ms < GIVE_UP_MS) {
    SDL_Delay(POLL_MS);
    position = music::music_frame_sync(music, clock);
    const int64_t frames = frames_mixed(music, clock);
    if (frames > 0 && first_frames == 0) {
      first_ms = SDL_GetTicks();
      first_frames = frames;
    }
    last_ms = SDL_GetTicks();
    last_frames = frames;
  }
  SDL_CloseAudio();

  // d = stamp - frames / 44.1 per started row; its drift from the first row, and what is left
  // once a straight line (the device's own pace) is taken out.
  std::vector<double> xs, ds, leads;
  for (int32_t index = 0; index < music::ROW_TIME_COUNT; ++index) {
    const RowMark& m = marks[std::size_t(index)];
    if (!m.seen) continue;
    const int32_t stamp = music::row_start_time(music, clock, (index / 64) * 100 + index % 64);
    if (stamp == music::ROW_TIME_UNSET) continue;
    const double audio_ms = double(m.frame) * 1000.0 / music::MUSIC_RATE;
    xs.push_back(audio_ms);
    ds.push_back(double(stamp) - audio_ms);
    leads.push_back(double(int32_t(uint32_t(stamp) - m.callback_ms)));
  }
  if (xs.size() < 2) {
    std::fprintf(stderr, "music_soak: fewer than two rows heard\n");
    return 1;
  }
  double max_drift = 0.0;
  for (const double d : ds) max_drift = std::max(max_drift, std::fabs(d - ds.front()));
  const double n = double(xs.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    sx += xs[i];
    sy += ds[i];
    sxx += xs[i] * xs[i];
    sxy += xs[i] * ds[i];
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double intercept = (sy - slope * sx) / n;
  double max_residual = 0.0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    max_residual = std::max(max_residual, std::fabs(ds[i] - (intercept + slope * xs[i])));
  }
  const double pace = last_ms > first_ms ? double(last_frames - first_frames) * 1000.0 / double(last_ms - first_ms) : 0.0;

  std::printf("driver %s; song position reached %d; %zu rows started in %.1f s of audio\n", driver,
              position, xs.size(), xs.back() / 1000.0);
  std::printf("device pace %.0f frames per second of tick count (%.3f of 44100)\n", pace, pace / music::MUSIC_RATE);
  // The stamps' lead on the audio thread, at the start and at the end of the run: equal when
  // the stamps do not drift from the thread's own progress.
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
  std::printf("stamp - frames/44.1 at the first row: %.1f ms; largest change over the run: %.1f ms\n", ds.front(),
              max_drift);
  std::printf("straight-line part: %.4f ms per second of audio; largest departure from it: %.1f ms\n",
              slope * 1000.0, max_residual);
  SDL_Quit();
  return 0;
}
