// One frame of each effect of the spark, painting and branch scenes, plus the start-up
// tables. The painting is measured at its busiest: about a thousand rectangles in flight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/frame.h"
#include "common/picture.h"
#include "common/rng.h"
#include "fx2d/branches.h"
#include "fx2d/paint.h"
#include "fx2d/sparks.h"
#include "fx3d/flight_tables.h"

namespace {

using common::FRAME_PIXELS;

std::vector<uint16_t> noise_frame(uint32_t seed) {
  common::Rng rng = common::rng_seeded(seed);
  std::vector<uint16_t> v(FRAME_PIXELS);
  for (auto& p : v) p = uint16_t(common::rng_next(rng));
  return v;
}

void BM_FlightTablesInit(benchmark::State& state) {
  const auto tables = std::make_unique<fx3d::FlightTables>();
  for (auto _ : state) {
    fx3d::flight_tables_init(*tables);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlightTablesInit)->Unit(benchmark::kMillisecond);

// The fade's worst frame: every pixel of the faded columns differs from the target.
void BM_FadeAndSparks(benchmark::State& state) {
  common::Rng rng = common::rng_seeded(1);
  const std::vector<uint16_t> start = noise_frame(1);
  const std::vector<uint16_t> target = noise_frame(2);
  std::vector<uint16_t> work = start;
  fx2d::SparkField field;
  int32_t call = 0;
  for (auto _ : state) {
    // Refill now and then so the fade never runs out of work (30 steps reach any target).
    if (++call % 16 == 0) {
      state.PauseTiming();
      work = start;
      state.ResumeTiming();
    }
    fx2d::fade_and_sparks(field, common::as_frame(work.data()), target.data(), fx2d::SPARK_COUNT,
                          call % 64 == 0 ? fx2d::SPARKS_MODE_RESPAWN : fx2d::SPARKS_MODE_FADE, rng);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FadeAndSparks)->Unit(benchmark::kMicrosecond);

// A synthetic table inside the bounds of the show's: x -16..317, y -17..237, sides 4..36.
std::vector<fx2d::PaintRect> synthetic_table() {
  common::Rng rng = common::rng_seeded(3);
  std::vector<fx2d::PaintRect> rects(fx2d::PAINT_RECT_COUNT);
  for (auto& r : rects) {
    const int32_t grey = common::rng_next(rng) % 245;
    r = fx2d::PaintRect{common::rng_next(rng) % 334 - 16, common::rng_next(rng) % 255 - 17, common::rng_next(rng) % 33 + 3,
                        common::rng_next(rng) % 33 + 3, 0x40000000 | grey * 0x010101, 0, 0};
  }
  return rects;
}

// At 6400 ms records 0..801 have landed and 802..1823 fly at steps 1..511: 1022 visible.
void BM_PaintRectsBusiest(benchmark::State& state) {
  const auto tables = std::make_unique<fx3d::FlightTables>();
  fx3d::flight_tables_init(*tables);
  const std::vector<fx2d::PaintRect> rects = synthetic_table();
  std::vector<uint8_t> canvas(FRAME_PIXELS, 0);
  std::vector<uint16_t> frame(FRAME_PIXELS);
  constexpr int32_t elapsed = 6400;
  // Lands the first 802 once; from then on every call is a steady frame of the busy stretch.
  fx2d::PaintProgress progress;
  const auto scratch = std::make_unique<fx2d::PaintScratch>();
  fx2d::paint_rects(common::as_frame(frame.data()), canvas.data(), elapsed, 0, rects, progress, *tables, *scratch);
  for (auto _ : state) {
    fx2d::paint_rects(common::as_frame(frame.data()), canvas.data(), elapsed, 300, rects, progress, *tables, *scratch);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaintRectsBusiest)->Unit(benchmark::kMicrosecond);

void BM_PaletteMapFrame(benchmark::State& state) {
  const auto tables = std::make_unique<fx3d::FlightTables>();
  fx3d::flight_tables_init(*tables);
  std::vector<uint8_t> canvas(FRAME_PIXELS);
  common::Rng rng = common::rng_seeded(4);
  for (auto& v : canvas) v = uint8_t(common::rng_next(rng));
  std::vector<uint16_t> frame(FRAME_PIXELS);
  for (auto _ : state) {
    fx2d::palette_map_frame(common::as_frame(frame.data()), canvas.data(), 300, *tables);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaletteMapFrame)->Unit(benchmark::kMicrosecond);

// Twelve drawn steps over a full table of 200 growing branches, the most a call does.
void BM_GrowBranches(benchmark::State& state) {
  common::Rng rng = common::rng_seeded(1);
  common::Picture picture;
  picture.width = common::FRAME_WIDTH;
  picture.height = common::FRAME_HEIGHT;
  picture.pixel_bytes = common::FRAME_BYTES;
  picture.storage = std::make_unique<uint8_t[]>(common::FRAME_BYTES);
  picture.pixels = picture.storage.get();
  std::fill_n(reinterpret_cast<uint16_t*>(picture.pixels), FRAME_PIXELS, uint16_t(0x1234));
  std::vector<uint16_t> frame(FRAME_PIXELS, 0x0410);

  fx2d::BranchGrowth full;
  full.init_pending = 0;
  for (int32_t j = 0; j < fx2d::BRANCH_COUNT; ++j) {
    full.branches[j] = fx2d::Branch{1, 1, 20 + j, 20, 0, 99, 1};
  }
  fx2d::BranchGrowth growth = full;
  int32_t call = 0;
  for (auto _ : state) {
    if (++call % 16 == 0) {
      state.PauseTiming();
      growth = full;
      state.ResumeTiming();
    }
    fx2d::grow_branches(growth, common::as_frame(frame.data()), picture, rng);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GrowBranches)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
