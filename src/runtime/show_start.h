// Start-up's order for one run of the show, the same for the desktop programs, the browser
// and the offline runs (capture, frame_count, tests, benchmarks): after the assets are loaded
// and the machine is ready, the music's output opened, the run made afresh over the assets,
// the module loaded and the output started. Only how the output opens and starts differs,
// and that is the caller's MusicOutput. No SDL here.
#pragma once

#include <span>

#include "fx2d/paint_table.h"
#include "music/music.h"
#include "runtime/show_data.h"
#include "runtime/timeline.h"

namespace runtime {

// How a program's music reaches its listener: the sound device (or its silent stand-in), the
// browser's audio, or nothing when a virtual host mixes it.
class MusicOutput {
 public:
  virtual ~MusicOutput() = default;
  // Binds the music's driver to its mixer, runs init at 44100 Hz, master volume 64 and resets
  // the clock (music_open and its kin).
  virtual void open(music::Music& music) = 0;
  // Computes the tick length from the song's tempo and lets the output run (music_start and
  // its kin).
  virtual void start(music::Music& music) = 0;
};

// The music played on no output: a virtual host mixes it as its clock moves.
class VirtualMusicOutput final : public MusicOutput {
 public:
  void open(music::Music& music) override;
  void start(music::Music& music) override;
};

// What the programs pass to music_start, the tick rate at tempo 125: the tick length comes
// from the song's tempo alone.
inline constexpr int MUSIC_TICKS_PER_SECOND = 50;

// From loaded assets to the first frame: output.open, `show` a new run over `data`
// (timeline_init: its generator where loading left data's), music_load of data's module with
// the replayer's reset drawing from the run's generator, output.start. `show` and `music`
// are the caller's fresh values; its frames then start from the music's first sync.
void start_run(Show& show, music::Music& music, const ShowData& data, std::span<const fx2d::PaintRect> paint_rects,
               MusicOutput& output);

}  // namespace runtime
