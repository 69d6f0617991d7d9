#include "runtime/show_start.h"

namespace runtime {

void VirtualMusicOutput::open(music::Music& music) { music::music_open_virtual(music, music::MUSIC_RATE); }

void VirtualMusicOutput::start(music::Music& music) { music::music_start_core(music); }

void start_run(Show& show, music::Music& music, const ShowData& data, std::span<const fx2d::PaintRect> paint_rects,
               MusicOutput& output) {
  output.open(music);
  timeline_init(show, data, paint_rects);
  music::music_load(music, data.module_image.data(), data.module_size, show.rng);
  output.start(music);
}

}  // namespace runtime
