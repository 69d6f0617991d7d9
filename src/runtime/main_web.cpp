// The browser's program: the same start-up as the desktop programs (every asset loaded
// before the music starts), then the same per-frame function, called once per animation
// frame of the page instead of in a loop, since nothing in a page may wait.
#include <emscripten.h>

#include <cstdint>

#include "fx2d/paint_table.h"
#include "music/audio_web.h"
#include "music/music.h"
#include "runtime/frame_loop.h"
#include "runtime/host_web.h"
#include "runtime/show_data.h"
#include "runtime/timeline.h"

extern "C" {
// In web/library_vorlakine.js.
void vk_web_status(int position, int scene, int frames, int audible);
void vk_web_ended(int escaped);
void vk_web_failed(const char* message);
}

namespace {

constexpr int TICKS_PER_SECOND = 50;

runtime::ShowData show_data;
runtime::Show show;
music::Music show_music;  // the program's one; the page's sound processor reaches it through audio_web
runtime::FrameLoopState loop_state;
runtime::WebHost host;
bool started = false;  // the music clock has reported a position
int frames = 0;

void frame() {
  using namespace runtime;
  if (!started) {
    // The desktop's start-up wait, one look per animation frame: −1 (no position yet) is
    // the largest unsigned value.
    music::music_frame_sync(show_music, host);
    if (uint32_t(music::song_position(show_music)) > 100u) return;
    started = true;
  }
  const bool go_on = run_frame(host, show_music, show, loop_state);
  ++frames;
  vk_web_status(loop_state.position, int(loop_state.scene), frames, music::music_web_audible() ? 1 : 0);
  if (!go_on) {
    emscripten_cancel_main_loop();
    music::music_stop_web();
    // Escape and the song's end both end the show; the page's last screen says which.
    vk_web_ended(uint32_t(loop_state.position) > uint32_t(LAST_POSITION) ? 0 : 1);
  }
}

}  // namespace

int main() {
  using namespace runtime;
  const LoadResult loaded = load_show_data(show_data, "data", 1);
  if (loaded.status != LoadStatus::ok) {
    vk_web_failed(load_failure_line(loaded).c_str());
    return 1;
  }
  // No mixer to read in a page: the volumes stay at what a desktop without one reads, 0.
  music::music_open_web(show_music, music::MUSIC_RATE);
  timeline_init(show, show_data, fx2d::paint_rect_table);
  music::music_load(show_music, show_data.module_image.data(), show_data.module_size, show.rng);
  music::music_start_web(show_music, TICKS_PER_SECOND, host.ticks_ms());
  // 0 frames per second: the page's animation frames; main returns at once and the page
  // keeps the program's state for them.
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}
