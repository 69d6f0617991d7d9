// Cost of the per-frame picture work: draw_overlays with four overlays active, then the
// old-film pass, with the frame time moving 20 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/frame.h"
#include "common/picture.h"
#include "common/rng.h"
#include "fx2d/old_film.h"
#include "fx2d/overlays.h"

namespace {

// A converted 320 x 240 picture with about three pixels in four opaque, drawn from `rng`.
common::Picture noise_picture(common::Rng& rng) {
  common::Picture p;
  p.format = common::FORMAT_RGBA;
  p.bit_depth = 8;
  p.width = 320;
  p.height = 240;
  p.pixel_bytes = 320 * 240 * 4;
  p.storage = std::make_unique<uint8_t[]>(p.pixel_bytes);
  p.pixels = p.storage.get();
  auto* out = reinterpret_cast<uint16_t*>(p.pixels);
  for (int i = 0; i < 320 * 240; ++i) {
    const auto r = uint16_t(common::rng_next(rng));
    out[i] = (r & 0x300) != 0 ? uint16_t(r | common::PIXEL_OPAQUE) : uint16_t(r & ~common::PIXEL_OPAQUE);
  }
  return p;
}

// Four entries of the show's kinds, all active at position 500: a full frame, a wide band,
// and two side panels. `dissolving` keeps all four half-way through their dissolve-in.
void overlays_and_film(benchmark::State& state, bool dissolving) {
  common::Rng rng = common::rng_seeded(1);
  std::vector<common::Picture> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(noise_picture(rng));  // four different pictures
  fx2d::OverlayEntry schedule[] = {
      {452, 2000, 0, 700, 500, 0, &pictures[0], 0, 0, 319, 239},
      {200, 200, 0, 800, 1500, 0, &pictures[1], 0, 42, 319, 196},
      {300, 200, 0, 800, 1500, 0, &pictures[2], 0, 83, 93, 239},
      {500, 1500, 0, 700, 1, 0, &pictures[3], 215, 18, 319, 239},
      {0, 0, 0, 0, 0, 0, nullptr, 0, 0, 319, 239},
  };
  std::vector<uint16_t> frame(common::FRAME_PIXELS, 0x4208);
  fx2d::OverlayTimers timers;
  uint32_t ticks = 10000;
  for (auto _ : state) {
    if (dissolving) {
      for (int i = 0; i < 4; ++i) schedule[i].shown_ms = schedule[i].fade_in_ms / 2;
    }
    ticks += 20;
    fx2d::draw_overlays(common::as_frame(frame.data()), schedule, timers, 500, ticks, rng);
    fx2d::old_film(common::as_frame(frame.data()), int32_t(ticks / 20));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}

void BM_OverlaysShownAndOldFilm(benchmark::State& state) { overlays_and_film(state, false); }
void BM_OverlaysDissolvingAndOldFilm(benchmark::State& state) { overlays_and_film(state, true); }

void BM_OldFilm(benchmark::State& state) {
  std::vector<uint16_t> frame(common::FRAME_PIXELS, 0xFFFF);
  int32_t t20 = 0;
  for (auto _ : state) {
    fx2d::old_film(common::as_frame(frame.data()), t20++);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_OverlaysShownAndOldFilm);
BENCHMARK(BM_OverlaysDissolvingAndOldFilm);
BENCHMARK(BM_OldFilm);

BENCHMARK_MAIN();
