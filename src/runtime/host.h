// What the frame loop needs from the machine: time and the audio lock (the Clock seam), a
// frame to draw into, presentation and input. SdlHost serves the three programs; a virtual
// host serves the tests and the offline capture with the very same frame loop.
#pragma once

#include "common/clock.h"
#include "common/frame.h"
#include "music/music.h"
#include "runtime/input.h"

namespace runtime {

class Host : public common::Clock {
 public:
  // Locks the drawing surface and returns the frame to draw into, pitch 320.
  virtual common::FrameBuffer lock_frame() = 0;
  // Puts the frame drawn since lock_frame on the display and releases the surface.
  virtual void present() = 0;
  // Drains pending input into the state (the show's handle_events).
  virtual void handle_events(InputState& state) = 0;
  // One fast-forward step: `bytes` of the music moved on without output, dated now, so the
  // rows passed are stamped as a device's callback would have them heard (after its buffer
  // and latency, behind what it has queued). A host whose output queues its sound otherwise
  // stamps them as that output hears them.
  virtual void fast_forward(music::Music& music, int bytes) {
    common::AudioLock lock(*this);
    music::music_mix_at(music, nullptr, bytes, int32_t(ticks_ms()));
  }
};

}  // namespace runtime
