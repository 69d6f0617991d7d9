#include "common/rng.h"
#include "music/music.h"
#include "runtime/offline_show.h"
#include "runtime/virtual_host.h"

namespace runtime {

LoadResult start_show_offline(Show& show, music::Music& music, ShowData& data, const std::string& data_dir,
                              std::span<const fx2d::PaintRect> paint_rects, uint32_t seed) {
  common::rng_seed(seed);
  timeline_init(show, data, paint_rects);
  const LoadResult loaded = load_show_data(data, data_dir);
  if (loaded.status != LoadStatus::ok) return loaded;
  music::music_open_virtual(music, music::MUSIC_RATE);
  music::music_load(music, data.module_image.data(), data.module_size);
  prepare_work_buffers(data);
  music::music_start_core(music, 50);
  return loaded;
}

}  // namespace runtime
