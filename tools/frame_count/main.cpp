// frame_count: plays the whole show on the virtual clock at a fixed frame rate and brackets
// each frame (scene, overlays, old film) and each stretch of mixing with marks, for an
// instruction counter to read:
//   - marks: getpid with 0x1c0c0 and a label, which the qemu-arm counting plugin records
//     (an ordinary getpid anywhere else; a bare svc in the ARMv4T build, see mark()). Labels: 4n and 4n + 1 around the mixing before
//     frame n, 4n + 2 and 4n + 3 around its drawing.
//   - each frame is drawn inside frame_in<SCENE> (SCENE the scene's row in the scene table)
//     and the mixing inside mix_for_frame, so that callgrind can total them per scene.
// Each frame is copied into a screen buffer as the handheld presents it, inside its marks.
// Prints `frame INDEX POSITION SCENE` per frame, with `HASH` appended under --hash (FNV-1a
// of the frame's pixels), and at the end `audio FRAMES HASH` and `show FRAMES`.
//   frame_count --data DIR [--fps N] [--hash]
//   frame_count --list-scenes      the scene table, one line per scene: NAME FIRST_POSITION
#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/block_copy.h"
#include "fx2d/paint_table.h"
#include "music/music.h"
#include "runtime/frame_loop.h"
#include "runtime/offline_show.h"
#include "runtime/scene_list.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"
#include "runtime/virtual_host.h"

namespace {

constexpr unsigned long MARK_MAGIC = 0x1c0c0u;

#if defined(__linux__)
inline void mark(unsigned long label) { syscall(SYS_getpid, MARK_MAGIC, label); }
#elif defined(__arm__) && !defined(__thumb__)
// The ARMv4T build's C library (newlib, semihosting) makes no Linux system calls, so the mark
// is the call itself: getpid (EABI number 20 in r7, then svc 0), which qemu-arm's Linux user
// mode serves as for any Linux program and shows to the plugin.
inline void mark(unsigned long label) {
  register unsigned long r0 asm("r0") = MARK_MAGIC;
  register unsigned long r1 asm("r1") = label;
  register unsigned long r7 asm("r7") = 20;
  asm volatile("svc #0" : "+r"(r0) : "r"(r1), "r"(r7) : "memory");
}
#else
#error "frame_count marks frames with a Linux system call or an ARM svc"
#endif

uint64_t fnv1a(const void* data, std::size_t bytes, uint64_t h) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}
constexpr uint64_t FNV_START = 0xcbf29ce484222325ull;

class CountHost final : public runtime::VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  bool hash = false;
  uint64_t frame_hash = FNV_START;
  uint64_t audio_hash = FNV_START;
  int64_t audio_frames = 0;

 protected:
  // The copy into the screen, as the handheld's program presents a frame: it is part of what
  // a frame costs the core (inside the frame's marks).
  void on_present(common::ConstFrameBuffer frame) override {
    common::block_copy(screen_.data(), frame.data(), common::FRAME_BYTES);
    if (hash) frame_hash = fnv1a(screen_.data(), common::FRAME_BYTES, FNV_START);
  }
  void on_audio(const int16_t* samples, int count) override {
    audio_frames += count;
    if (hash) audio_hash = fnv1a(samples, std::size_t(count) * 4, audio_hash);
  }

 private:
  alignas(32) std::array<uint16_t, common::FRAME_PIXELS> screen_{};
};

// The one run this program plays: the loaded data, the run of the show, its music and the
// host that mixes it and counts what it shows.
struct CountRun {
  runtime::ShowData data;
  runtime::Show show;
  music::Music music;
  runtime::FrameLoopState loop;
  CountHost host{music};
};

[[gnu::noinline, gnu::noipa]] void mix_for_frame(CountRun& run, uint32_t ms) { run.host.advance_to(ms); }

// One instance per row of the scene table so that callgrind can total each; noipa keeps the
// compiler from folding the identical bodies into one.
template <runtime::Scene S>
[[gnu::noinline, gnu::noipa]] bool frame_in(CountRun& run) {
  return runtime::run_frame(run.host, run.music, run.show, run.loop);
}

template <std::size_t... S>
constexpr auto frame_functions(std::index_sequence<S...>) {
  return std::array<bool (*)(CountRun&), sizeof...(S)>{frame_in<runtime::Scene(S)>...};
}
constexpr auto frame_in_scene = frame_functions(std::make_index_sequence<runtime::scene_table.size()>());

}  // namespace

int main(int argc, char** argv) {
  // Larger than a stack: the data's module buffer, the run's work frames.
  const auto run = std::make_unique<CountRun>();
  CountHost& host = run->host;
  std::string data_dir = "data";
  int fps = 50;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc) {
      fps = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--hash") == 0) {
      host.hash = true;
    } else if (std::strcmp(argv[i], "--list-scenes") == 0) {
      std::fputs(runtime::scene_list_text().c_str(), stdout);
      // A list that never arrived (a full disk, a closed output) is no list.
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "frame_count: cannot write the scene list to standard output: %s\n", std::strerror(errno));
        return 1;
      }
      return 0;
    } else {
      std::fprintf(stderr, "usage: frame_count --data DIR [--fps N] [--hash] | --list-scenes\n");
      return 2;
    }
  }
  if (fps < 1 || fps > 1000) {
    std::fprintf(stderr, "frame_count: frame rate must be 1 to 1000\n");
    return 2;
  }
  if (runtime::start_show_offline(run->show, run->music, run->data, data_dir, fx2d::paint_rect_table,
                                  runtime::PROGRAM_SEED)
          .status != runtime::LoadStatus::ok) {
    std::fprintf(stderr, "frame_count: cannot load the show from %s\n", data_dir.c_str());
    return 1;
  }
  music::music_frame_sync(run->music, host);
  bool running = true;
  int64_t n = 0;
  for (; running; ++n) {
    mark(static_cast<unsigned long>(n) * 4);
    mix_for_frame(*run, uint32_t(n * 1000 / fps));
    // The frame syncs the music itself; syncing here first (same clock, same position)
    // tells which scene it will draw.
    mark(static_cast<unsigned long>(n) * 4 + 1);
    const runtime::Scene scene = runtime::scene_for_position(music::music_frame_sync(run->music, host));
    mark(static_cast<unsigned long>(n) * 4 + 2);
    running = frame_in_scene[std::size_t(scene)](*run);
    mark(static_cast<unsigned long>(n) * 4 + 3);
    if (run->show.drawn_scene != scene) {
      std::fprintf(stderr, "frame_count: frame %lld drew %s, expected %s\n", static_cast<long long>(n),
                   runtime::scene_name(run->show.drawn_scene), runtime::scene_name(scene));
      return 1;
    }
    if (host.hash)
      std::printf("frame %lld %d %s %016llx\n", static_cast<long long>(n), int(music::song_position(run->music)),
                  runtime::scene_name(scene), static_cast<unsigned long long>(host.frame_hash));
    else
      std::printf("frame %lld %d %s\n", static_cast<long long>(n), int(music::song_position(run->music)), runtime::scene_name(scene));
  }
  std::printf("audio %lld %016llx\n", static_cast<long long>(host.audio_frames),
              static_cast<unsigned long long>(host.audio_hash));
  std::printf("show %lld\n", static_cast<long long>(n));
  return 0;
}
