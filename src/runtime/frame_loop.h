// The program's only loop after start-up: sync with the music, draw the scene, fast-forward,
// input, overlays, old film, present. Runs the same on SDL and on a virtual host.
#pragma once

#include <cstdint>

#include "music/music.h"
#include "runtime/frame_inputs.h"
#include "runtime/host.h"
#include "runtime/input.h"
#include "runtime/timeline.h"

namespace runtime {

// Bytes of music one fast-forward step mixes without output: a quarter of a second.
inline constexpr int FAST_FORWARD_BYTES = music::MUSIC_RATE / 4 * music::MUSIC_FRAME_BYTES;
static_assert(FAST_FORWARD_BYTES == 44100);

// What the loop keeps from one frame to the next. The scene that drew the last frame is the
// run's (Show::drawn_scene), and the frame's time is its FrameInputs'.
struct FrameLoopState {
  int32_t ff_last_step = 0;  // the frame time / 10 at the last fast-forward check that skipped
  InputState input;
};

// The fast-forward rule: while space is held, one skip per 10 ms step of the frame time
// `frame_ticks_ms`, never two in the same step. Updates ff_last_step when it says yes.
bool fast_forward_due(FrameLoopState& state, int32_t frame_ticks_ms);

// The music sync of a frame and what the frame is drawn from: the position and the heard
// rows under one hold of the audio lock, then the frame's tick count.
FrameInputs take_frame_inputs(music::Music& music, common::Clock& clock);

// One frame. Returns false after the frame in which the show ends (quit or song end). The
// frame syncs the music once, so music::song_position tells afterwards what position it showed.
bool run_frame(Host& host, music::Music& music, Show& show, FrameLoopState& state);

// Frames until the show ends.
void run_frame_loop(Host& host, music::Music& music, Show& show, FrameLoopState& state);

}  // namespace runtime
