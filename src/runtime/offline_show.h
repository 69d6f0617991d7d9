// The show played without the machine: loading and starting it for a virtual host, for a
// process that may play it more than once (the capture and its tests, the whole-show test,
// the frame benchmarks, frame_count). The same start_run as the programs', with the music
// on no output.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fx2d/paint_table.h"
#include "music/music.h"
#include "runtime/show_data.h"
#include "runtime/timeline.h"

namespace runtime {

// From program start to the first frame, as the programs do it but with the music on no
// device: assets and tables loaded into `data` with the generator seeded with `seed`, then
// start_run_offline. `show` and `music` are fresh values of the caller's.
LoadResult start_show_offline(Show& show, music::Music& music, ShowData& data, const std::string& data_dir,
                              std::span<const fx2d::PaintRect> paint_rects, uint32_t seed);

// A new run over data already loaded: `show` started afresh, `music` opened on no device,
// given data's module (the replayer's reset drawing from the run's generator) and started.
// Runs over the same data play alike, each on its own Show and Music.
void start_run_offline(Show& show, music::Music& music, const ShowData& data,
                       std::span<const fx2d::PaintRect> paint_rects);

}  // namespace runtime
