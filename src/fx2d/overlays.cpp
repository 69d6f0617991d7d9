// The timed picture overlays. No SDL here: the frame loop supplies the milliseconds.
#include "fx2d/overlays.h"

#include <algorithm>
#include <limits>

#include "common/rng.h"
#include "fx2d/blit.h"

namespace fx2d {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_WIDTH;

// The timers only grow while the show runs; stopping at the top keeps a finished entry
// finished after weeks of running instead of wrapping negative.
int32_t add_ms(int32_t timer_ms, uint32_t dt_ms) {
  const int64_t sum = int64_t{timer_ms} + dt_ms;
  return int32_t(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

// Rows of the picture that can be read with pitch 320, at most a frame's worth.
int64_t readable_rows(const common::Picture& picture) {
  if (picture.pixels == nullptr || picture.width < FRAME_WIDTH) return 0;
  const int64_t buffer_rows = int64_t(picture.pixel_bytes / (sizeof(uint16_t) * FRAME_WIDTH));
  return std::min<int64_t>({buffer_rows, picture.height, FRAME_HEIGHT});
}

void draw_entry(common::FrameBuffer frame, const OverlayEntry& e, common::Rng& rng) {
  if (e.y1 < e.y0) return;
  const int64_t top = std::max<int64_t>(e.y0, 0);
  const int64_t bottom = std::min<int64_t>(e.y1, readable_rows(*e.picture) - 1);
  const int64_t left = std::max<int64_t>(e.x0, 0);
  const int64_t right = std::min<int64_t>(e.x1, FRAME_WIDTH - 1);
  if (bottom < top || right < left) return;

  const int64_t fade_in_left = int64_t{e.fade_in_ms} - e.shown_ms;
  const int64_t fade_out_left = int64_t{e.fade_out_ms} - e.fading_ms;
  const uint16_t* source = e.picture->rgb565();
  uint16_t* out = frame.data();
  for (int64_t row = top; row <= bottom; ++row) {
    // A row's fate is drawn anew every frame, so a dissolving picture shimmers.
    if (fade_in_left > 0 && e.fade_in_ms > 0) {
      const int64_t q = common::rng_next(rng) % e.fade_in_ms;
      if (fade_in_left > q) continue;
    }
    if (fade_out_left > 0 && e.fade_out_ms > 0) {
      const int64_t q = common::rng_next(rng) % e.fade_out_ms;
      if (fade_out_left < q) continue;
    }
    const int64_t start = row * FRAME_WIDTH + left;
    masked_copy(out + start, source + start, std::size_t(right - left + 1));
  }
}

}  // namespace

void draw_overlays(common::FrameBuffer frame, OverlayEntry* schedule, OverlayTimers& timers, int32_t song_position,
                   uint32_t now_ms, common::Rng& rng) {
  const uint32_t dt = now_ms - timers.last_ticks_ms;  // unsigned: right across the timer's wrap
  const uint32_t position = uint32_t(song_position);
  for (OverlayEntry* e = schedule; e != nullptr && e->picture != nullptr; ++e) {
    if (uint32_t(e->start_pos) > position) continue;
    if (uint32_t(e->end_pos) <= position) e->fading_ms = add_ms(e->fading_ms, dt);
    e->shown_ms = add_ms(e->shown_ms, dt);
    if (e->fading_ms >= e->fade_out_ms) continue;
    draw_entry(frame, *e, rng);
  }
  timers.last_ticks_ms = now_ms;
}

}  // namespace fx2d
