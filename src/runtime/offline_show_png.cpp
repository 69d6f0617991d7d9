#include "music/music.h"
#include "runtime/offline_show.h"
#include "runtime/show_start.h"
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
  VirtualMusicOutput output;
  start_run(show, music, data, paint_rects, output);
}

}  // namespace runtime
