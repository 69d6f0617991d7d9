#include "runtime/frame_loop.h"

#include "fx2d/old_film.h"
#include "fx2d/overlays.h"
#include "music/music.h"

namespace runtime {

bool fast_forward_due(FrameLoopState& state, int32_t frame_ticks_ms) {
  if (!state.input.space_held) return false;
  const int32_t step = frame_ticks_ms / 10;
  if (step == state.ff_last_step) return false;
  state.ff_last_step = step;
  return true;
}

FrameInputs take_frame_inputs(music::Music& music, common::Clock& clock) {
  FrameInputs in;
  in.position = music::music_frame_sync(music, clock, heard_positions, in.heard_ms);
  in.frame_ticks_ms = int32_t(clock.ticks_ms());
  return in;
}

bool run_frame(Host& host, music::Music& music, Show& show, FrameLoopState& state) {
  // The position cannot change again before the next sync, so one reading serves the frame.
  const FrameInputs in = take_frame_inputs(music, host);
  const int32_t position = in.position;
  const common::FrameBuffer frame = host.lock_frame();
  draw_scene(show, frame, in);

  if (fast_forward_due(state, in.frame_ticks_ms)) host.fast_forward(music, FAST_FORWARD_BYTES);
  // Positions are compared unsigned: −1 (nothing heard yet) never ends the show.
  state.input.quit_requested = uint32_t(position) > uint32_t(LAST_POSITION) ? 1 : 0;
  host.handle_events(state.input);
  fx2d::draw_overlays(frame, show.overlay_schedule.data(), show.overlay_timers, position, uint32_t(in.frame_ticks_ms),
                      show.rng);
  fx2d::old_film(frame, in.frame_ticks_ms / 20);
  host.present();
  return state.input.quit_requested == 0;
}

void run_frame_loop(Host& host, music::Music& music, Show& show, FrameLoopState& state) {
  while (run_frame(host, music, show, state)) {
  }
}

}  // namespace runtime
