// The browser's program: the same start-up as the desktop programs (every asset loaded
// before the music starts), then the same per-frame function, called once per animation
// frame of the page instead of in a loop, since nothing in a page may wait.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>

#include "fx2d/paint_table.h"
#include "music/audio_web.h"
#include "music/music.h"
#include "runtime/frame_loop.h"
#include "runtime/host_web.h"
#include "runtime/show_data.h"
#include "runtime/show_start.h"
#include "runtime/timeline.h"
#include "web/page_pictures.h"

extern "C" {
// In web/library_vorlakine.js.
void vk_web_status(int position, int scene, int frames, int audible);
void vk_web_ended(int escaped);
void vk_web_failed(const char* message);
void vk_web_ready();
int vk_web_paused();
}

namespace {

constexpr int TICKS_PER_SECOND = runtime::MUSIC_TICKS_PER_SECOND;

// One run of the show, from its start to its end: made afresh for each, as a desktop
// program's second start would make everything afresh.
struct PageRun {
  runtime::Show show;
  music::Music music;  // the page's sound queue reaches it through audio_web
  runtime::FrameLoopState loop;
  runtime::WebHost host;
  // The mixer frame at which each row began (by row index), first time only: with the clock's
  // stamps, what lets a test hold the page's sound against the native capture's.
  std::array<int32_t, music::ROW_TIME_COUNT> row_frames;
  bool started = false;  // the music clock has reported a position
  int frames = 0;
  // Fast-forward held: space for the frame loop, and a short queue for the page's sound.
  bool fast = false;

  PageRun() { row_frames.fill(-1); }
};

// The page's program: the data, loaded once, and the run that plays (none before the first
// and after each has ended).
struct PageProgram {
  runtime::ShowData data;
  bool loaded = false;
  std::unique_ptr<PageRun> run;
};

// The functions the page's script calls (vk_web_key and the rest below) come with no user
// data: they find the program here. Set once by main.
PageProgram* page_program = nullptr;

void note_row(const music::RowStart& start, void* context) {
  auto& row_frames = static_cast<PageRun*>(context)->row_frames;
  const int32_t index = music::row_index(start.order, start.row);
  if (index >= 0 && std::size_t(index) < row_frames.size() && row_frames[std::size_t(index)] < 0)
    row_frames[std::size_t(index)] = int32_t(start.frame);
}

// The music on the page's audio (or its silent device), with the row observer the browser
// test reads the sound's timing through.
class WebMusicOutput final : public runtime::MusicOutput {
 public:
  explicit WebMusicOutput(PageRun& run) : run_(run) {}
  void open(music::Music& music) override { music::music_open_web(music, music::MUSIC_RATE); }
  void start(music::Music& music) override {
    music::music_set_row_observer(music, note_row, &run_);
    music::music_start_web(music, TICKS_PER_SECOND, run_.host.ticks_ms());
  }

 private:
  PageRun& run_;
};

// The run ends: its sound stops and the page shows its last screen, saying whether Escape
// (or the song's end) ended it. The canvas keeps the last frame.
void end_run(PageProgram& program, bool escaped) {
  emscripten_cancel_main_loop();
  music::music_stop_web();
  program.run.reset();
  vk_web_ended(escaped ? 1 : 0);
}

void frame(void* user) {
  using namespace runtime;
  PageProgram& program = *static_cast<PageProgram*>(user);
  PageRun& run = *program.run;
  // The audio context stopped and the page waits for the viewer to let it go on: the music
  // clock is the show's only clock, and the page's millisecond clock stands still meanwhile,
  // so there is nothing new to draw.
  if (vk_web_paused() != 0) return;
  if (!run.started) {
    // The desktop's start-up wait, one look per animation frame: −1 (no position yet) is
    // the largest unsigned value.
    music::music_frame_sync(run.music, run.host);
    if (uint32_t(music::song_position(run.music)) > 100u) return;
    run.started = true;
  }
  const bool go_on = run_frame(run.host, run.music, run.show, run.loop);
  ++run.frames;
  vk_web_status(music::song_position(run.music), int(run.show.drawn_scene), run.frames, music::music_web_audible() ? 1 : 0);
  if (!go_on) {
    end_run(program, uint32_t(music::song_position(run.music)) <= uint32_t(LAST_POSITION));
    return;
  }
}

// A run of the show over the loaded data: fresh show, music, frame state and host, started
// as every program starts one, then the frames.
void begin_run(PageProgram& program) {
  program.run = std::make_unique<PageRun>();
  PageRun& run = *program.run;
  // No mixer to read in a page: the volumes stay at what a desktop without one reads, 0.
  WebMusicOutput output(run);
  runtime::start_run(run.show, run.music, program.data, fx2d::paint_rect_table, output);
  // 0 frames per second: the page's animation frames; the caller returns at once and the
  // program stays with the page for them.
  emscripten_set_main_loop_arg(frame, &program, 0, 0);
}

}  // namespace

// Called by the page once the viewer has asked for the show (and again by "watch again" after
// it has ended), with an audio context opened in that gesture in place: the show from its
// start, as each start of a desktop program plays it. 0 while the data is not loaded or a
// run plays.
extern "C" EMSCRIPTEN_KEEPALIVE int vk_web_start() {
  if (page_program == nullptr || !page_program->loaded || page_program->run) return 0;
  begin_run(*page_program);
  return 1;
}

// Called by the page for a key going down (down = 1) or up (0), with the key's code as the
// show knows it (27 escape).
extern "C" EMSCRIPTEN_KEEPALIVE void vk_web_key(int down, int code) {
  if (page_program != nullptr && page_program->run) page_program->run->host.queue_key(down != 0, int32_t(code));
}

// Called by the page when fast-forward is held (1: space, a held touch) or let go (0).
extern "C" EMSCRIPTEN_KEEPALIVE void vk_web_fast(int held) {
  if (page_program == nullptr || !page_program->run || page_program->run->fast == (held != 0)) return;
  PageRun& run = *page_program->run;
  run.fast = held != 0;
  // Held is a level, not a key event: set at once, so the frame loop takes no step after the
  // page has dropped what it queued while fast (a queued key would reach it a frame late).
  run.loop.input.space_held = run.fast ? 1 : 0;
  music::music_web_fast(run.fast);
}

// The mixer frame at which a row began and the time (the show's clock) it was heard, -1 and
// ROW_TIME_UNSET before that (or with no run): for the browser test's check of the sound's
// timing.
extern "C" EMSCRIPTEN_KEEPALIVE int vk_web_row_frame(int position) {
  if (page_program == nullptr || !page_program->run) return -1;
  if (position < 0 || music::row_of_position(position) >= music::PT_ROWS) return -1;
  const auto& row_frames = page_program->run->row_frames;
  const int32_t index = music::row_index_of_position(position);
  if (std::size_t(index) >= row_frames.size()) return -1;
  return row_frames[std::size_t(index)];
}

extern "C" EMSCRIPTEN_KEEPALIVE int vk_web_row_heard(int position) {
  if (page_program == nullptr || !page_program->run) return music::ROW_TIME_UNSET;
  PageRun& run = *page_program->run;
  return music::row_start_time(run.music, run.host, position);
}

// Makes the pictures the page draws and loads the data as soon as the files are in, before
// the viewer asks for the show (drawing takes a moment); the page then starts each run.
int main() {
  using namespace runtime;
  // The program outlives main, which returns at once: the page's script and animation frames
  // carry on with it for as long as the page is open.
  auto* program = new PageProgram;
  page_program = program;
  if (const std::string failed = page::make_page_pictures("data"); !failed.empty()) {
    vk_web_failed(failed.c_str());
    return 1;
  }
  const LoadResult loaded = load_show_data(program->data, "data", runtime::PROGRAM_SEED);
  if (loaded.status != LoadStatus::ok) {
    vk_web_failed(load_failure_line(loaded).c_str());
    return 1;
  }
  program->loaded = true;
  vk_web_ready();
  return 0;
}
