// The programs' frame loop on a virtual clock with the real generated data: the whole show
// from the first note to its end, scene by scene, with no allocation per frame.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <vector>

#include "fx2d/paint_table.h"
#include "music/music.h"
#include "runtime/frame_loop.h"
#include "runtime/offline_show.h"
#include "runtime/scenes/scenes.h"
#include "runtime/show_data.h"
#include "runtime/timeline.h"
#include "runtime/virtual_host.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header ships with clang only).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

// Every allocation of the process is counted while `counting` is set: operator new always,
// and under AddressSanitizer every malloc too.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if defined(__SANITIZE_ADDRESS__)
namespace {
void count_malloc(const volatile void*, std::size_t) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
void ignore_free(const volatile void*) {}
[[maybe_unused]] const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(count_malloc, ignore_free);
}  // namespace
#endif

namespace runtime {
namespace {

namespace fs = std::filesystem;

constexpr int FPS = 50;

struct FrameRecord {
  int32_t position;
  Scene scene;
};

ShowData data;
Show show;

TEST(WholeShow, PlaysEveryScenePositionAndOverlayOnceAndEndsAfter1362) {
  music::Music tune;
  if (!fs::exists(fs::path(VK_DATA_DIR) / "kestrova_4.mod")) GTEST_SKIP() << "no generated data in " << VK_DATA_DIR;
  const LoadResult loaded = start_show_offline(show, tune, data, VK_DATA_DIR, fx2d::paint_rect_table, PROGRAM_SEED);
  ASSERT_EQ(LoadStatus::ok, loaded.status) << loaded.name << " " << loaded.reason;
  ASSERT_STREQ("", music::music_error(tune));

  VirtualHost host(tune);
  FrameLoopState state;
  music::music_frame_sync(tune, host);
  ASSERT_LE(uint32_t(music::song_position(tune)), 100u);

  std::vector<FrameRecord> frames;
  frames.reserve(8000);
  std::array<int64_t, OVERLAY_ENTRIES> first_active{}, last_drawn_frame{};
  first_active.fill(-1);
  last_drawn_frame.fill(-1);
  std::vector<int32_t> paint_marks, fade_marks;
  long allocations_in_frames = 0;

  bool running = true;
  for (int64_t n = 0; running && n < 200 * FPS; ++n) {
    host.advance_to(uint32_t(n * 1000 / FPS));
    // The first frames may warm up lazily built library state; from then on none may allocate.
    counting = n >= 10;
    const long before = allocations.load();
    running = run_frame(host, tune, show, state);
    allocations_in_frames += allocations.load() - before;
    counting = false;
    frames.push_back({music::song_position(tune), show.drawn_scene});
    for (std::size_t i = 0; i < OVERLAY_ENTRIES; ++i) {
      const fx2d::OverlayEntry& e = show.overlay_schedule[i];
      if (e.shown_ms > 0 && first_active[i] < 0) first_active[i] = n;
      if (e.shown_ms > 0 && e.fading_ms < e.fade_out_ms) last_drawn_frame[i] = n;
    }
    if (paint_marks.empty() || paint_marks.back() != show.scenes.painting.start_time)
      paint_marks.push_back(show.scenes.painting.start_time);
    if (fade_marks.empty() || fade_marks.back() != show.scenes.crossfade.step_time)
      fade_marks.push_back(show.scenes.crossfade.step_time);
  }

  EXPECT_EQ(0, allocations_in_frames);
  ASSERT_FALSE(running) << "the show did not end within 200 s";
  const double seconds = double(frames.size()) / FPS;
  EXPECT_GT(seconds, 100.0);
  EXPECT_LT(seconds, 120.0);

  // Positions never go back; only the last frame is above 1362.
  for (std::size_t i = 1; i < frames.size(); ++i) ASSERT_GE(frames[i].position, frames[i - 1].position) << i;
  EXPECT_GT(frames.back().position, 1362);
  EXPECT_LE(frames[frames.size() - 2].position, 1362);

  // Every scene draws, in the order of the show.
  std::map<Scene, int> count;
  Scene previous = 0;
  for (const FrameRecord& f : frames) {
    ++count[f.scene];
    EXPECT_GE(int(f.scene), int(previous)) << f.position;
    previous = f.scene;
  }
  for (Scene s = 0; s < Scene(scene_table.size()); ++s)
    EXPECT_GT(count[s], 25) << scene_name(s);  // at least half a second each

  // The painting and the cross-fade start once: their markers leave −1 once and for good.
  EXPECT_EQ(2u, paint_marks.size());
  EXPECT_EQ(-1, fade_marks.front());
  EXPECT_NE(-1, fade_marks[1]);

  // Every overlay comes in at its start position and is gone by its end (the last one's
  // end lies beyond the show).
  for (std::size_t i = 0; i < OVERLAY_ENTRIES; ++i) {
    const fx2d::OverlayEntry& e = show.overlay_schedule[i];
    SCOPED_TRACE(i);
    ASSERT_GE(first_active[i], 0);
    EXPECT_GE(frames[std::size_t(first_active[i])].position, e.start_pos);
    EXPECT_LT(frames[std::size_t(first_active[i]) - 1].position, e.start_pos);
    if (e.end_pos <= 1362) {
      EXPECT_LT(last_drawn_frame[i], int64_t(frames.size()) - 1);
    }
  }

  // The rows the scenes time themselves by were all heard.
  for (int32_t q : {832, 1000, 1100, 1148, 1340}) {
    SCOPED_TRACE(q);
    EXPECT_NE(music::ROW_TIME_UNSET, music::row_start_time(tune, host, q));
  }
}

}  // namespace
}  // namespace runtime
