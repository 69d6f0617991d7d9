// The handheld's own programs: a static program for its Linux kernel that the menu starts
// from the card. Load every asset from data/ beside the program before any device is opened,
// raise the processor clock, open the panel, the sound and the buttons, play the show until
// it ends, hand the machine back to the menu. The build settings pick the picture and the
// starting volume, as on a desktop.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fx2d/paint_table.h"
#include "music/audio_handheld.h"
#include "music/music.h"
#include "runtime/build_settings.h"
#include "runtime/frame_loop.h"
#include "runtime/handheld.h"
#include "runtime/host_handheld.h"
#ifdef VK_FRAME_MARKS
#include "runtime/scenes/scenes.h"
#endif
#include "runtime/show_data.h"
#include "runtime/show_start.h"
#include "runtime/timeline.h"

namespace {

using namespace runtime;

constexpr uint32_t CPU_CLOCK_MHZ = 230;

// The folder the program was started from, whatever the working folder: the menu starts
// programs in a folder of its own choosing. The kernel names the program's file in
// /proc/self/exe; failing that, argv[0] when it holds a folder.
std::string program_folder(const char* argv0) {
  char path[1024];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string file = n > 0 ? std::string(path, std::size_t(n)) : std::string(argv0 != nullptr ? argv0 : "");
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
}

// The music on the handheld's sound device (see audio_handheld.h for the ways it can go).
class SoundDevice final : public MusicOutput {
 public:
  SoundDevice(music::OssDevice& device, common::Clock& clock) : device_(device), clock_(clock) {}
  void open(music::Music& music) override {
    const std::string path = device_path(Device::sound);
    if (music::music_open_oss(device_, music, path.c_str()) == 1) return;
    if (device_.fd < 0)
      std::fprintf(stderr, "vorlakine: %s cannot be opened; the show runs silent\n", path.c_str());
    else
      std::fprintf(stderr, "vorlakine: %s has %s; the sound is written as the clock paces it\n", path.c_str(),
                   device_.error);
  }
  void start(music::Music& music) override {
    music::music_start_oss(device_, music, clock_.ticks_ms());
  }

 private:
  music::OssDevice& device_;
  common::Clock& clock_;
};

#ifdef VK_FRAME_MARKS
// The counting build (vorlakine-frame-marks, scripts/handheld-frame-cycles): the same
// program with a mark before and after each frame, which the emulator's timing plugin
// records (getpid with 0x1c0c0 and a label, as tools/frame_count marks), and its frames on a
// clock of their own, 60 a second, so that each frame mixes and writes the sound a 60 Hz
// frame does however slowly the counting emulator runs.
void mark(unsigned long label) {
  register unsigned long r0 asm("r0") = 0x1c0c0u;
  register unsigned long r1 asm("r1") = label;
  asm volatile("swi 0x900014" : "+r"(r0) : "r"(r1) : "memory");
}

class FrameClockHost final : public Host {
 public:
  explicit FrameClockHost(HandheldHost& device) : device_(device) {}
  uint32_t ticks_ms() override { return uint32_t(frames_ * 1000 / 60); }
  void lock_audio() override {}
  void unlock_audio() override {}
  common::FrameBuffer lock_frame() override { return device_.lock_frame(); }
  void present() override {
    device_.present();
    ++frames_;
  }
  void handle_events(InputState& state) override { device_.handle_events(state); }

 private:
  HandheldHost& device_;
  int64_t frames_ = 0;
};
#endif

// One run of the show on the handheld, owned by main.
struct HandheldRun {
  ShowData data;
  Show show;
  music::Music music;
  FrameLoopState loop;
  HandheldHost host{screen_640x480};
  music::OssDevice sound;
};

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  // Some megabytes of pictures and tables: on the heap, not on the stack.
  const auto run = std::make_unique<HandheldRun>();

  const std::string data_dir = program_folder(argv[0]) + "/data";
  const LoadResult loaded = load_show_data(run->data, data_dir, PROGRAM_SEED);
  if (loaded.status != LoadStatus::ok) {
    // The picture line is what the handheld's users have always seen.
    if (loaded.status == LoadStatus::picture_failed) std::printf("Couldn't open pic: %s\n", loaded.name.c_str());
    std::fprintf(stderr, "vorlakine: %s\n", load_failure_line(loaded).c_str());
    return 1;
  }

  set_cpu_clock(CPU_CLOCK_MHZ);
  run->host.open();

  take_start_volume(run->loop.input, low_start_volume);

#ifdef VK_FRAME_MARKS
  FrameClockHost host(run->host);
  unsigned long frame = 0;
#else
  HandheldHost& host = run->host;
#endif
  SoundDevice sound(run->sound, host);
  start_run(run->show, run->music, run->data, fx2d::paint_rect_table, sound);

  // The sound device is filled between frames, on this one thread.
  for (bool playing = true; playing;) {
#ifdef VK_FRAME_MARKS
    mark(2 * frame);
#endif
    music::music_fill_oss(run->sound, run->music, host.ticks_ms());
    playing = run_frame(host, run->music, run->show, run->loop);
#ifdef VK_FRAME_MARKS
    mark(2 * frame + 1);
    std::printf("frame %lu %d %s\n", frame++, int(music::song_position(run->music)), scene_name(run->show.drawn_scene));
#endif
  }

  run->host.close();
  music::music_close_oss(run->sound);
  return_to_menu();
  return 0;
}
