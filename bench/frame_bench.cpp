// One whole frame (scene, overlays, old film) in each scene of the show, with the real data
// in the state the show has reached there. Run with --instructions POSITION FRAMES under
// callgrind (scripts/frame-instructions) for a deterministic instruction count per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "fx2d/old_film.h"
#include "fx2d/overlays.h"
#include "fx2d/paint_table.h"
#include "music/music.h"
#include "runtime/frame_loop.h"
#include "runtime/offline_show.h"
#include "runtime/virtual_host.h"

namespace {

runtime::ShowData data;
runtime::Show show;
std::unique_ptr<music::Music> show_music;
std::unique_ptr<runtime::VirtualHost> host;
runtime::FrameLoopState loop_state;

constexpr int FPS = 50;

// Plays the show from its start until `position` is heard; false without data.
bool play_to(int32_t position) {
  // A new run: the host goes before the music it mixes.
  host.reset();
  show_music = std::make_unique<music::Music>();
  host = std::make_unique<runtime::VirtualHost>(*show_music);
  runtime::VirtualHost& h = *host;
  loop_state = runtime::FrameLoopState();
  if (runtime::start_show_offline(show, *show_music, data, VK_DATA_DIR, fx2d::paint_rect_table, runtime::PROGRAM_SEED).status !=
      runtime::LoadStatus::ok)
    return false;
  music::music_frame_sync(*show_music, h);
  for (int64_t n = 0; music::song_position(*show_music) < position; ++n) {
    h.advance_to(uint32_t(n * 1000 / FPS));
    if (!runtime::run_frame(h, *show_music, show, loop_state)) return false;
  }
  return true;
}

// The frame's drawing as the frame loop does it, at a position held still.
__attribute__((noinline)) void measured_frame(const runtime::FrameInputs& in) {
  const common::FrameBuffer frame = host->lock_frame();
  runtime::draw_scene(show, frame, in);
  fx2d::draw_overlays(frame, show.overlay_schedule.data(), show.overlay_timers, in.position,
                      uint32_t(in.frame_ticks_ms), show.rng);
  fx2d::old_film(frame, in.frame_ticks_ms / 20);
}

void BM_WholeFrame(benchmark::State& state) {
  const int32_t position = int32_t(state.range(0));
  if (!play_to(position)) {
    state.SkipWithError("no generated data");
    return;
  }
  // The clock is held too: a moving clock would run the painting and the cross-fade to
  // their ends within the first few hundred iterations and then measure a still picture.
  const runtime::FrameInputs in = runtime::take_frame_inputs(*show_music, *host);
  for (auto _ : state) {
    measured_frame(in);
    benchmark::ClobberMemory();
  }
}
// One position in each scene. 722 is the painting at its busiest, on x86 and on the ARM core
// alike: about a thousand rectangles in flight, many still large and close to the centre.
BENCHMARK(BM_WholeFrame)->Arg(150)->Arg(400)->Arg(600)->Arg(722)->Arg(950)->Arg(1050)->Arg(1250)->Arg(1350)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // For callgrind: play to a position, then draw a fixed number of frames there.
  if (argc == 4 && std::strcmp(argv[1], "--instructions") == 0) {
    const int32_t position = std::atoi(argv[2]);
    const int frames = std::atoi(argv[3]);
    if (!play_to(position)) {
      std::fprintf(stderr, "no generated data in %s\n", VK_DATA_DIR);
      return 1;
    }
    const runtime::FrameInputs in = runtime::take_frame_inputs(*show_music, *host);
    for (int i = 0; i < frames; ++i) measured_frame(in);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
