// The host of the browser build: the page's clock, a frame shown on the page's canvas, and
// the keys the page passes in. The page's audio processor and every frame run on the same
// thread, one after the other, so the audio lock has nothing to guard.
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

 private:
  alignas(8) std::array<uint16_t, common::FRAME_PIXELS> frame_{};
  alignas(8) std::array<uint8_t, common::FRAME_PIXELS * 4> rgba_{};
};

}  // namespace runtime
