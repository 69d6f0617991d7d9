// The browser's program: the same start-up as the desktop programs (every asset loaded
// before the music starts), then the same per-frame function, called once per animation
// frame of the page instead of in a loop, since nothing in a page may wait.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <optional>

#include "fx2d/paint_table.h"
#include "music/audio_web.h"
#include "music/music.h"
#include "runtime/frame_loop.h"
#include "runtime/host_web.h"
#include "runtime/show_data.h"
#include "runtime/show_start.h"
#include "runtime/timeline.h"

extern "C" {
// In web/library_vorlakine.js.
void vk_web_status(int position, int scene, int frames, int audible);
void vk_web_ended(int escaped);
void vk_web_failed(const char* message);
int vk_web_paused();
}

namespace {

constexpr int TICKS_PER_SECOND = runtime::MUSIC_TICKS_PER_SECOND;

runtime::ShowData show_data;
runtime::Show show;
// The run's one; the page's sound queue reaches it through audio_web. Made afresh for each run,
// as a desktop program's second start would.
std::optional<music::Music> show_music;
runtime::FrameLoopState loop_state;
runtime::WebHost host;
// The mixer frame at which each row began (by row index), first time only: with the clock's
// stamps, what lets a test hold the page's sound against the native capture's.
std::array<int32_t, music::ROW_TIME_COUNT> row_frames;
bool started = false;  // the music clock has reported a position
bool running = false;  // between a run's start and its end
int frames = 0;

void note_row(const music::RowStart& start, void*) {
  const int32_t index = music::row_index(start.order, start.row);
  if (index >= 0 && std::size_t(index) < row_frames.size() && row_frames[std::size_t(index)] < 0)
    row_frames[std::size_t(index)] = int32_t(start.frame);
}

void frame() {
  using namespace runtime;
  // The audio context stopped and the page waits for the viewer to let it go on: the music
  // clock is the show's only clock, and the page's millisecond clock stands still meanwhile,
  // so there is nothing new to draw.
  if (vk_web_paused() != 0) return;
  if (!started) {
    // The desktop's start-up wait, one look per animation frame: −1 (no position yet) is
    // the largest unsigned value.
    music::music_frame_sync(*show_music, host);
    if (uint32_t(music::song_position(*show_music)) > 100u) return;
    started = true;
  }
  const bool go_on = run_frame(host, *show_music, show, loop_state);
  ++frames;
  vk_web_status(music::song_position(*show_music), int(show.drawn_scene), frames, music::music_web_audible() ? 1 : 0);
  if (!go_on) {
    emscripten_cancel_main_loop();
    running = false;
    music::music_stop_web();
    // Escape and the song's end both end the show; the page's last screen says which.
    vk_web_ended(uint32_t(music::song_position(*show_music)) > uint32_t(LAST_POSITION) ? 0 : 1);
  }
}

// The music on the page's audio (or its silent device), with the row observer the browser
// test reads the sound's timing through.
class WebMusicOutput final : public runtime::MusicOutput {
 public:
  void open(music::Music& music) override { music::music_open_web(music, music::MUSIC_RATE); }
  void start(music::Music& music) override {
    row_frames.fill(-1);
    music::music_set_row_observer(music, note_row, nullptr);
    music::music_start_web(music, TICKS_PER_SECOND, host.ticks_ms());
  }
};

// One run of the show over the loaded data: a fresh show, music and frame state, started as
// every program starts one, then the frames.
void begin_run() {
  loop_state = runtime::FrameLoopState{};
  started = false;
  frames = 0;
  show_music.emplace();
  // No mixer to read in a page: the volumes stay at what a desktop without one reads, 0.
  WebMusicOutput output;
  runtime::start_run(show, *show_music, show_data, fx2d::paint_rect_table, output);
  running = true;
  // 0 frames per second: the page's animation frames; the caller returns at once and the
  // page keeps the program's state for them.
  emscripten_set_main_loop(frame, 0, 0);
}

}  // namespace

// Called by the page's "watch again" after the show has ended, with a new audio context in
// place: the show from its start, as a second start of the program would play it.
extern "C" EMSCRIPTEN_KEEPALIVE int vk_web_restart() {
  if (running) return 0;
  begin_run();
  return 1;
}

// The mixer frame at which a row began and the time (the show's clock) it was heard, -1 and
// ROW_TIME_UNSET before that: for the browser test's check of the sound's timing.
extern "C" EMSCRIPTEN_KEEPALIVE int vk_web_row_frame(int position) {
  if (position < 0 || music::row_of_position(position) >= music::PT_ROWS) return -1;
  const int32_t index = music::row_index_of_position(position);
  if (std::size_t(index) >= row_frames.size()) return -1;
  return row_frames[std::size_t(index)];
}

extern "C" EMSCRIPTEN_KEEPALIVE int vk_web_row_heard(int position) {
  if (!show_music) return music::ROW_TIME_UNSET;
  return music::row_start_time(*show_music, host, position);
}

int main() {
  using namespace runtime;
  const LoadResult loaded = load_show_data(show_data, "data", runtime::PROGRAM_SEED);
  if (loaded.status != LoadStatus::ok) {
    vk_web_failed(load_failure_line(loaded).c_str());
    return 1;
  }
  begin_run();
  return 0;
}
