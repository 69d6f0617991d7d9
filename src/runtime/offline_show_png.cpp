#include "music/music.h"
#include "runtime/offline_show.h"
#include "runtime/virtual_host.h"

namespace runtime {

LoadResult start_show_offline(Show& show, music::Music& music, ShowData& data, const std::string& data_dir,
                              std::span<const fx2d::PaintRect> paint_rects, uint32_t seed) {
  const LoadResult loaded = load_show_data(data, data_dir, seed);
  if (loaded.status != LoadStatus::ok) return loaded;
  start_run_offline(show, music, data, paint_rects);
  return loaded;
}

void start_run_offline(Show& show, music::Music& music, const ShowData& data,
                       std::span<const fx2d::PaintRect> paint_rects) {
  timeline_init(show, data, paint_rects);
  music::music_open_virtual(music, music::MUSIC_RATE);
  music::music_load(music, data.module_image.data(), data.module_size, show.rng);
  music::music_start_core(music, 50);
}

}  // namespace runtime
