// The rectangle painting, flown in from its records onto the run's paint canvas.
#include "fx2d/paint.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"

namespace runtime {

void painting_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  PaintingState& s = show.scenes.painting;
  const int32_t t = in.frame_ticks_ms;
  int32_t elapsed = 0;
  if (s.start_time == -1)
    s.start_time = t;
  else
    elapsed = t - s.start_time;
  const int32_t tint_heard = in.heard(HEARD_PAINT_TINT);
  const int32_t phase = t >= tint_heard ? (t - tint_heard) / 10 : 0;
  fx2d::paint_rects(frame, reinterpret_cast<uint8_t*>(show.paint_canvas), elapsed, phase, show.paint_rects,
                    s.progress, show.data->flight, s.scratch);
}

}  // namespace runtime
