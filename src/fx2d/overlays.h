// Pictures laid over the scene at fixed song positions, coming and going by a random-row
// dissolve. Time and position come in as arguments; no SDL here.
#pragma once

#include <cstdint>

#include "common/frame.h"
#include "common/picture.h"
#include "common/rng.h"

namespace fx2d {

// One timed overlay. The timers live in the entry and only grow; an entry plays once.
struct OverlayEntry {
  int32_t start_pos;    // first song position at which the entry is active
  int32_t fade_in_ms;   // length of the dissolve-in
  int32_t shown_ms;     // ms accumulated while active; 0 at start
  int32_t end_pos;      // song position from which the dissolve-out runs
  int32_t fade_out_ms;  // length of the dissolve-out; 1 makes the picture vanish at end_pos
  int32_t fading_ms;    // ms accumulated since end_pos was reached; 0 at start
  const common::Picture* picture;  // converted RGB565, 320 wide (pitch 320); null ends the schedule
  int32_t x0, y0;       // first column and row of the shown rectangle
  int32_t x1, y1;       // last column and row, inclusive
};

// What the overlays carry from one frame to the next besides the entries' own timers: the
// frame time of the previous call, which the next call's dt counts from. 0 at the start of a
// run, so the first call counts every millisecond since the clock started.
struct OverlayTimers {
  uint32_t last_ticks_ms = 0;
};

// Walks `schedule` up to the entry whose picture is null and draws every active entry over
// `frame`, later entries over earlier ones. dt is now_ms (the frame's tick count) minus the
// one of the previous call, kept in `timers`; song positions are compared as unsigned numbers
// (so -1, "no position yet", is above every entry). An entry is active from start_pos on;
// from end_pos on its fading_ms grows too, and once fading_ms reaches fade_out_ms it is
// finished. Each drawn row of an active entry is kept with probability about
// shown_ms / fade_in_ms while fading in and 1 - fading_ms / fade_out_ms while fading out
// (rng_next(rng) draws, none once a fade is over); only PIXEL_OPAQUE pixels of the
// row are written. The rectangle is clipped to the frame and to the rows the picture's
// buffer holds (pixel_bytes); a picture narrower than 320 is not drawn.
void draw_overlays(common::FrameBuffer frame, OverlayEntry* schedule, OverlayTimers& timers, int32_t song_position,
                   uint32_t now_ms, common::Rng& rng);

}  // namespace fx2d
