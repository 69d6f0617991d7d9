// The capture's core: the programs' frame loop on a virtual host, frames and sound handed
// to a sink in step. Prints nothing; the tool's main reports.
#include "capture.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fx2d/paint_table.h"
#include "music/music.h"
#include "music/song_progress.h"
#include "runtime/frame_loop.h"
#include "runtime/show_data.h"
#include "runtime/offline_show.h"
#include "runtime/timeline.h"
#include "runtime/virtual_host.h"

namespace capture {
namespace {

using music::MUSIC_RATE;

// First audio frame heard during frame n at a fixed frame rate.
int64_t audio_frame_of(int64_t n, int fps) { return n * MUSIC_RATE / fps; }

class CaptureHost final : public runtime::VirtualHost {
 public:
  CaptureHost(music::Music& music, const Options& options, Sink& sink)
      : VirtualHost(music), options_(options), sink_(sink) {
    // Room for the device's lead plus a second of sound, so the show runs without
    // allocating.
    pending_.reserve(std::size_t(MUSIC_RATE) * 2 * 2);
  }

  int64_t frame_index = 0;         // the frame being rendered
  int64_t written = 0;             // frames handed on as part of the range
  int64_t last_written_frame = -1;
  bool in_range = false;
  bool past_range = false;
  bool failed = false;
  int64_t audio_written_until = 0;  // absolute audio frame: everything before it is handed on
  int64_t audio_frames_written = 0;

  int64_t audio_available_until() const { return pending_base_ + int64_t(pending_.size() / 2); }

  // Hands on the mixed sound of the written frames up to absolute audio frame `until`.
  void flush_audio(int64_t until) {
    const int64_t end = std::min(until, audio_available_until());
    if (end > audio_written_until) {
      const std::size_t from = std::size_t(audio_written_until - pending_base_) * 2;
      const int count = int(end - audio_written_until);
      if (!sink_.audio(pending_.data() + from, count)) failed = true;
      audio_frames_written += count;
      audio_written_until = end;
    }
    drop_before(audio_written_until);
  }

  // Forgets sound before absolute audio frame `until` (sound no written frame will need).
  void drop_before(int64_t until) {
    const int64_t n = std::min(until, audio_available_until()) - pending_base_;
    if (n <= 0) return;
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(n) * 2);
    pending_base_ += n;
  }

  // Hands on the frame run_frame just presented, with the song position the frame was drawn
  // from (the music's, synced once by that frame), so the sink and the range see what it shows.
  void hand_on_frame(int32_t position) {
    if (presented_ == nullptr) return;
    const common::ConstFrameBuffer frame = common::as_const_frame(presented_);
    presented_ = nullptr;
    if (!in_range && !past_range && uint32_t(position) >= uint32_t(options_.start_position)) {
      in_range = true;
      audio_written_until = audio_frame_of(frame_index, options_.fps);
    }
    if (in_range && uint32_t(position) > uint32_t(options_.end_position)) {
      in_range = false;
      past_range = true;
    }
    if (!sink_.frame(frame, position, in_range ? written : -1)) failed = true;
    if (in_range) {
      ++written;
      last_written_frame = frame_index;
    }
  }

 protected:
  // Kept until the frame loop is done with the frame (see hand_on_frame).
  void on_present(common::ConstFrameBuffer frame) override { presented_ = frame.data(); }

  void on_audio(const int16_t* samples, int count) override {
    pending_.insert(pending_.end(), samples, samples + std::ptrdiff_t(count) * 2);
  }

 private:
  const Options& options_;
  Sink& sink_;
  std::vector<int16_t> pending_;
  int64_t pending_base_ = 0;  // absolute audio frame of pending_[0]
  const uint16_t* presented_ = nullptr;  // the host's frame, presented and not yet handed on
};

// Watches the song for the end of its progress (music::SongProgress): from there the show's
// positions never reach its end.
struct ProgressWatch {
  explicit ProgressWatch(int song_length) : progress(music::SongWatch::reach, music::song_row_budget(song_length)) {}

  music::SongProgress progress;
  int64_t stop_frame = -1;  // the music frame where progress ended, once found

  static void observe(const music::RowStart& start, void* context) {
    auto* w = static_cast<ProgressWatch*>(context);
    if (w->progress.observe(start) != music::SongEnd::none) w->stop_frame = start.frame;
  }

  std::string reason() const {
    const music::RowStart& row = progress.end_row();
    return "the song stops making progress before the show's end (position " +
           std::to_string(runtime::LAST_POSITION) + "): order " + std::to_string(row.order) + " row " +
           std::to_string(row.row) + " " + progress.describe();
  }
};

// Frames rendered past the moment progress ended, so the last row heard shows in them.
inline constexpr int64_t STALL_GRACE_AUDIO_FRAMES = MUSIC_RATE;

}  // namespace

Result run_capture(const Options& options, Sink& sink) {
  Result result;
  if (options.fps < 1 || options.fps > 1000) {
    result.error = "frame rate must be 1 to 1000";
    return result;
  }
  // A run of its own, on the heap (the pictures, the module image and the work buffers are
  // big): a caller may capture more than once in one process, or two at once.
  auto music = std::make_unique<music::Music>();
  auto show_data = std::make_unique<runtime::ShowData>();
  auto show = std::make_unique<runtime::Show>();
  const runtime::LoadResult loaded =
      runtime::start_show_offline(*show, *music, *show_data, options.data_dir, fx2d::paint_rect_table, options.seed);
  if (loaded.status != runtime::LoadStatus::ok) {
    result.error = runtime::load_failure_line(loaded);
    return result;
  }
  if (!sink.start(result.error)) return result;

  auto host = std::make_unique<CaptureHost>(*music, options, sink);
  runtime::FrameLoopState state;
  ProgressWatch watch(music->module.song_length);
  music::music_set_row_observer(*music, &ProgressWatch::observe, &watch);
  music::music_frame_sync(*music, *host);

  bool running = true;
  while (running && !host->past_range && !host->failed) {
    const int64_t n = host->frame_index;
    if (watch.stop_frame >= 0 && audio_frame_of(n, options.fps) >= watch.stop_frame + STALL_GRACE_AUDIO_FRAMES) {
      result.song_stalled = true;
      break;
    }
    host->advance_to(uint32_t(n * 1000 / options.fps));
    running = runtime::run_frame(*host, *music, *show, state);
    host->hand_on_frame(music::song_position(*music));
    if (host->in_range)
      host->flush_audio(audio_frame_of(n + 1, options.fps));
    else if (!host->past_range)
      host->drop_before(audio_frame_of(n + 1, options.fps));
    ++host->frame_index;
  }
  result.frames_rendered = host->frame_index;
  result.frames_written = host->written;
  result.show_seconds = double(host->ticks_ms()) / 1000.0;
  // The sound of the last written frames is mixed ahead of time by the device's lead but
  // not always far enough at low frame rates: let the clock run on until it is there.
  if (host->written > 0) {
    const int64_t until = audio_frame_of(host->last_written_frame + 1, options.fps);
    uint32_t t = host->ticks_ms();
    while (host->audio_available_until() < until) host->advance_to(t += 10);
    host->flush_audio(until);
  }
  result.audio_frames_written = host->audio_frames_written;
  result.ok = !host->failed && !result.song_stalled;
  if (host->failed)
    result.error = sink.failure_reason();
  else if (result.song_stalled)
    result.error = watch.reason();
  return result;
}

}  // namespace capture
