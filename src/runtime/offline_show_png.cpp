#include <algorithm>
#include <array>

#include "common/rng.h"
#include "fx2d/branches.h"
#include "fx2d/sparks.h"
#include "music/music.h"
#include "runtime/offline_show.h"
#include "runtime/virtual_host.h"

namespace runtime {
namespace {

std::array<fx2d::PaintRect, fx2d::PAINT_RECT_COUNT> pristine_rects;
std::size_t pristine_count = 0;
bool pristine_kept = false;

}  // namespace

void reset_show_state(std::span<fx2d::PaintRect> paint_rects) {
  if (!pristine_kept) {
    pristine_count = std::min(paint_rects.size(), pristine_rects.size());
    std::copy_n(paint_rects.begin(), pristine_count, pristine_rects.begin());
    pristine_kept = true;
  } else {
    std::copy_n(pristine_rects.begin(), std::min(pristine_count, paint_rects.size()), paint_rects.begin());
  }
  fx2d::sparks_reset();
  fx2d::branches_reset();
  music::music_reset_state();
}

LoadResult start_show_offline(Show& show, ShowData& data, const std::string& data_dir,
                              std::span<fx2d::PaintRect> paint_rects, uint32_t seed) {
  reset_show_state(paint_rects);
  common::rng_seed(seed);
  timeline_init(show, data, paint_rects);
  const LoadResult loaded = load_show_data(data, data_dir);
  if (loaded.status != LoadStatus::ok) return loaded;
  music::music_open_virtual(AUDIO_RATE_HZ);
  music::music_load(data.module_image.data(), data.module_size);
  prepare_work_buffers(data);
  music::music_start_core(50);
  return loaded;
}

}  // namespace runtime
