// The programs' whole life: load every asset before any device is opened, bring up the
// clock, SDL, the screen and the music, play the show until it ends, hand the handheld
// back to its menu. The build settings pick the screen and the starting volume.
#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/clock.h"
#include "fx2d/paint_table.h"
#include "music/audio_sdl.h"
#include "music/music.h"
#include "runtime/build_settings.h"
#include "runtime/command_line.h"
#include "runtime/frame_loop.h"
#include "runtime/handheld.h"
#include "runtime/help_text.h"
#include "runtime/host_sdl.h"
#include "runtime/scene_list.h"
#include "runtime/show_data.h"
#include "runtime/show_start.h"
#include "runtime/timeline.h"
#include "runtime/window_choice.h"

namespace {

constexpr uint32_t CPU_CLOCK_MHZ = 230;

// The music on the SDL sound device, or on the silent device in its place when it will not
// open (said once on standard error).
class SoundDevice final : public runtime::MusicOutput {
 public:
  void open(music::Music& music) override {
    if (music::music_open(device_, music, music::MUSIC_RATE, music::DEVICE_BUFFER_FRAMES) == 0) {
      std::fprintf(stderr, "vorlakine: the sound device could not be opened (%s); the show runs silent\n",
                   device_.device_error.c_str());
    }
  }
  void start(music::Music& music) override {
    music::music_start(device_, music, runtime::MUSIC_TICKS_PER_SECOND);
  }

 private:
  music::AudioDevice device_;  // the program's one device's bookkeeping
};

// The program's one run of the show: the machine it plays on, the music with the sound device
// that plays it, the run's pictures and the frame loop's state. The device's callback reaches
// `music` through its user data until SDL_Quit closes the device, so the run outlives that.
// On the heap: the work frames and the screen's shadow frame are too large for a stack.
struct ProgramRun {
  runtime::SdlHost host{runtime::screen_640x480};
  music::Music music;
  SoundDevice sound;
  runtime::Show show;
  runtime::FrameLoopState loop;
};

// Prints `text` (`what` it is, for the message) on standard output and returns the exit
// status: text that never arrived (a full disk, a closed output) is a failure like any other.
int print_checked(const std::string& text, const char* what) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vorlakine: cannot write %s to standard output: %s\n", what, std::strerror(errno));
    return 1;
  }
  return 0;
}

// A load that failed, said on standard error. The picture line is what the handheld's users
// have always seen; the reason follows on standard error for every file alike.
void report_load_failure(const runtime::LoadResult& loaded) {
  bool line_open = false;
  if (loaded.status == runtime::LoadStatus::picture_failed) {
    std::printf("Couldn't open pic: %s", loaded.name.c_str());
    std::fflush(stdout);
    line_open = isatty(STDOUT_FILENO) != 0;  // the reason would run on from it
  }
  std::fprintf(stderr, "%svorlakine: %s\n", line_open ? "\n" : "", runtime::load_failure_line(loaded).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace runtime;

  if (wants_help(argc, argv)) return print_checked(help_text(argc > 0 ? argv[0] : nullptr), "the help");
  if (wants_scene_list(argc, argv)) return print_checked(scene_list_text(), "the scene list");
  if (const std::string unknown = unknown_arguments(argc, argv); !unknown.empty())
    std::fprintf(stderr, "vorlakine: ignoring unknown arguments %s (see --help)\n", unknown.c_str());

  // Read-only once loaded, and larger than a stack (the module buffer alone is a megabyte).
  const auto show_data = std::make_unique<ShowData>();
  if (const LoadResult loaded = load_show_data(*show_data, show_data_dir(), PROGRAM_SEED);
      loaded.status != LoadStatus::ok) {
    report_load_failure(loaded);
    return 1;
  }

  const bool windowed = wants_window(argc, argv);
  // Full screen takes no window scale; in a window an unusable one is named (and replaced).
  if (const AskedWindowScale scale = asked_window_scale(std::getenv("SDL12COMPAT_WINDOW_SCALING"));
      windowed && !scale.refused.empty())
    std::fprintf(stderr, "vorlakine: %s\n", scale.refused.c_str());
  set_cpu_clock(CPU_CLOCK_MHZ);

  const auto run = std::make_unique<ProgramRun>();
  std::string error;
  if (!run->host.open(windowed, error)) {
    std::fprintf(stderr, "vorlakine: %s\n", error.c_str());
    SDL_Quit();
    return 1;
  }
  take_start_volume(run->loop.input, low_start_volume);

  start_run(run->show, run->music, *show_data, fx2d::paint_rect_table, run->sound);
  // One sync gives the clock its first reading: 0 until the first row is heard, never the -1
  // of no reading, and this soon after the start no later than position 100. The check that
  // the song stands at its start therefore passes at once; nothing here waits.
  music::music_frame_sync(run->music, run->host);
  while (uint32_t(music::song_position(run->music)) > 100u) music::music_frame_sync(run->music, run->host);

  run_frame_loop(run->host, run->music, run->show, run->loop);

  SDL_Quit();
  return_to_menu();
  return 0;
}
