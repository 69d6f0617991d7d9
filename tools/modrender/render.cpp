// The pure part of modrender: drives music_mix_at on a virtual clock, watches row starts.
#include "render.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace modrender {

void Renderer::start(int64_t limit_frames, bool stop_at_song_end) {
  limit_ = limit_frames;
  frames_ = 0;
  end_frame_ = -1;
  stop_ = Stop::limit;
  rows_.clear();
  progress_ = music::SongProgress(stop_at_song_end ? music::SongWatch::first_pass : music::SongWatch::none);
  revisits_ = 0;
  music::music_set_row_observer(music_, &Renderer::observe, this);
}

void Renderer::observe(const music::RowStart& start, void* context) {
  auto* self = static_cast<Renderer*>(context);
  if (self->end_frame_ >= 0) return;
  const music::SongEnd end = self->progress_.observe(start);
  if (end == music::SongEnd::revisit) {
    self->end_frame_ = start.frame;
    return;
  }
  const bool first = self->progress_.first_visit();
  if (!first) ++self->revisits_;
  self->rows_.push_back(RowLine{start, first});
  // Speed 0 once the row's first tick ran: the replayer holds this row for ever, so the
  // song's first pass ends where it starts.
  if (end == music::SongEnd::stalled) self->end_frame_ = start.frame;
}

int Renderer::next(std::span<int16_t, CHUNK_FRAMES * 2> out) {
  if (end_frame_ >= 0 || frames_ >= limit_) return 0;
  std::fill(out.begin(), out.end(), int16_t{0});
  const int n = int(std::min<int64_t>(CHUNK_FRAMES, limit_ - frames_));
  // The virtual clock: the time at which this chunk's first frame is due.
  const int32_t now_ms = int32_t(frames_ * 1000 / RATE);
  music::music_mix_at(music_, reinterpret_cast<uint8_t*>(out.data()), n * 4, now_ms);
  int got = n;
  if (end_frame_ >= 0) {
    got = int(end_frame_ - frames_);
    stop_ = progress_.end() == music::SongEnd::revisit ? Stop::song_end : Stop::stalled_row;
  }
  frames_ += got;
  return got;
}

std::string row_text(const RowLine& line) {
  const music::RowStart& s = line.start;
  char text[96];
  std::snprintf(text, sizeof text, "%d %d %d %lld %d %d %d", s.order, s.row, s.pattern,
                static_cast<long long>(s.frame), s.speed, s.tempo, line.first_visit ? 1 : 0);
  return text;
}

bool parse_seconds(const char* text, double& seconds) {
  const char* p = text;
  bool digits = false;
  while (*p >= '0' && *p <= '9') digits = (++p, true);
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') digits = (++p, true);
  }
  if (!digits || *p != '\0') return false;
  const double v = std::strtod(text, nullptr);
  if (!(v <= double(MAX_SECONDS))) return false;
  seconds = v;
  return true;
}

}  // namespace modrender
