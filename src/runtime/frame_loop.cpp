#include "runtime/frame_loop.h"

#include "fx2d/old_film.h"
#include "fx2d/overlays.h"
#include "music/music.h"

namespace runtime {

bool fast_forward_due(FrameLoopState& state) {
  if (!state.input.space_held) return false;
  const int32_t step = state.frame_ticks / 10;
  if (step == state.ff_last_step) return false;
  state.ff_last_step = step;
  return true;
}

bool run_frame(Host& host, Show& show, FrameLoopState& state) {
  music::music_frame_sync(host);
  state.frame_ticks = int32_t(host.ticks_ms());
  const common::FrameBuffer frame = host.lock_frame();
  // The position cannot change again before the next sync, so one read serves the frame.
  const int32_t position = music::song_position();
  state.position = position;
  state.scene = draw_scene(show, frame, position, state.frame_ticks, host);

  if (fast_forward_due(state)) {
    common::AudioLock lock(host);
    music::music_mix_at(nullptr, FAST_FORWARD_BYTES, int32_t(host.ticks_ms()));
  }
  // Positions are compared unsigned: −1 (nothing heard yet) never ends the show.
  state.input.quit_requested = uint32_t(position) > uint32_t(LAST_POSITION) ? 1 : 0;
  host.handle_events(state.input);
  fx2d::draw_overlays(frame, show.overlay_schedule.data(), position, host);
  fx2d::old_film(frame, state.frame_ticks / 20);
  host.present();
  return state.input.quit_requested == 0;
}

void run_frame_loop(Host& host, Show& show, FrameLoopState& state) {
  while (run_frame(host, show, state)) {
  }
}

}  // namespace runtime
