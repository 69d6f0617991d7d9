// The host of the browser build: the page's clock, a frame shown on the page's canvas, and
// the keys the page passes in. The page's audio processor and every frame run on the same
// thread, one after the other, so the audio lock has nothing to guard. Each run of the show
// has its own: keys pressed during one never reach the next.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/host.h"
#include "runtime/input.h"

namespace runtime {

class WebHost final : public Host {
 public:
  uint32_t ticks_ms() override;
  void lock_audio() override {}
  void unlock_audio() override {}
  common::FrameBuffer lock_frame() override { return common::as_frame(frame_.data()); }
  void present() override;
  // Applies the keys pressed and released on the page since the last call.
  void handle_events(InputState& state) override;
  // The page keeps little sound queued while fast-forward is held and counts it as heard at
  // once: the rows passed are stamped as heard now (music_skip_web), or they would go on
  // being shown after the key is let go.
  void fast_forward(music::Music& music, int bytes) override;
  // A key going down or up on the page, with its code as the show knows it (27 escape): it
  // waits for the next frame's events step. A frame sees at most KEY_QUEUE_SIZE; more in one
  // frame are dropped, as a full event queue would.
  void queue_key(bool down, int32_t code);

  static constexpr int KEY_QUEUE_SIZE = 64;

 private:
  alignas(8) std::array<uint16_t, common::FRAME_PIXELS> frame_{};
  alignas(8) std::array<uint8_t, common::FRAME_PIXELS * 4> rgba_{};
  std::array<InputEvent, KEY_QUEUE_SIZE> keys_{};
  int key_count_ = 0;
};

}  // namespace runtime
