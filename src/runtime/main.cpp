// The programs' whole life: load every asset before any device is opened, bring up the
// clock, SDL, the screen and the music, play the show until it ends, hand the handheld
// back to its menu. The build settings pick the screen and the starting volume.
#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/clock.h"
#include "fx2d/paint_table.h"
#include "music/audio_sdl.h"
#include "music/music.h"
#include "runtime/build_settings.h"
#include "runtime/frame_loop.h"
#include "runtime/handheld.h"
#include "runtime/host_sdl.h"
#include "runtime/show_data.h"
#include "runtime/show_start.h"
#include "runtime/timeline.h"
#include "runtime/window_choice.h"

namespace {

constexpr uint32_t CPU_CLOCK_MHZ = 230;
constexpr int AUDIO_FRAMES = 256;
constexpr int TICKS_PER_SECOND = runtime::MUSIC_TICKS_PER_SECOND;
constexpr int32_t LOW_VOLUME = 3;

runtime::ShowData show_data;
runtime::Show show;
runtime::FrameLoopState loop_state;

// The music on the SDL sound device, or on the silent device in its place when it will not
// open (said once on standard error).
class SoundDevice final : public runtime::MusicOutput {
 public:
  void open(music::Music& music) override {
    if (music::music_open(device_, music, music::MUSIC_RATE, AUDIO_FRAMES) == 0) {
      std::fprintf(stderr, "vorlakine: the sound device could not be opened (%s); the show runs silent\n",
                   device_.device_error.c_str());
    }
  }
  void start(music::Music& music) override { music::music_start(device_, music, TICKS_PER_SECOND); }

 private:
  music::AudioDevice device_;  // the program's one device's bookkeeping
};

}  // namespace

int main(int argc, char** argv) {
  using namespace runtime;

  if (wants_help(argc, argv)) {
    std::fputs(help_text(argc > 0 ? argv[0] : nullptr).c_str(), stdout);
    // Help that never arrived (a full disk, a closed output) is a failure like any other.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "vorlakine: cannot write the help to standard output: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  if (wants_scene_list(argc, argv)) {
    std::fputs(scene_list_text().c_str(), stdout);
    return 0;
  }
  if (const std::string unknown = unknown_arguments(argc, argv); !unknown.empty())
    std::fprintf(stderr, "vorlakine: ignoring unknown arguments %s (see --help)\n", unknown.c_str());

  const LoadResult loaded = load_show_data(show_data, show_data_dir(), runtime::PROGRAM_SEED);
  if (loaded.status != LoadStatus::ok) {
    // The picture line is what the handheld's users have always seen; the reason follows
    // on standard error for every file alike.
    bool line_open = false;
    if (loaded.status == LoadStatus::picture_failed) {
      std::printf("Couldn't open pic: %s", loaded.name.c_str());
      std::fflush(stdout);
      line_open = isatty(STDOUT_FILENO) != 0;  // the reason would run on from it
    }
    std::fprintf(stderr, "%svorlakine: %s\n", line_open ? "\n" : "", load_failure_line(loaded).c_str());
    return 1;
  }

  const bool windowed = wants_window(argc, argv);
  // Full screen takes no window scale; in a window an unusable one is named (and replaced).
  if (const AskedWindowScale scale = asked_window_scale(std::getenv("SDL12COMPAT_WINDOW_SCALING"));
      windowed && !scale.refused.empty())
    std::fprintf(stderr, "vorlakine: %s\n", scale.refused.c_str());
  set_cpu_clock(CPU_CLOCK_MHZ);

  static SdlHost host(screen_640x480);
  std::string error;
  if (!host.open(windowed, error)) {
    std::fprintf(stderr, "vorlakine: %s\n", error.c_str());
    SDL_Quit();
    return 1;
  }

  const int32_t first_reading = mixer_get_volume();
  const int32_t second_reading = mixer_get_volume();
  if constexpr (low_start_volume) {
    mixer_set_volume(LOW_VOLUME, LOW_VOLUME);
    loop_state.input.volume_left = LOW_VOLUME;
    loop_state.input.volume_right = LOW_VOLUME;
  } else {
    loop_state.input.volume_left = first_reading & 0xFF;
    loop_state.input.volume_right = second_reading >> 8;
  }

  // The program's one music, reached by the device's callback through its user data.
  static music::Music music;
  SoundDevice sound;
  start_run(show, music, show_data, fx2d::paint_rect_table, sound);

  // −1 (no position yet) is the largest unsigned value: wait until the clock reports one.
  music::music_frame_sync(music, host);
  while (uint32_t(music::song_position(music)) > 100u) music::music_frame_sync(music, host);

  run_frame_loop(host, music, show, loop_state);

  SDL_Quit();
  return_to_menu();
  return 0;
}
