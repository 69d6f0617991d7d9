// The host of the handheld's own programs: the panel through its framebuffer device, the
// time from the kernel, the buttons from the GPIO registers. No SDL: the programs are static
// programs for the device's kernel (cmake/toolchain-handheld.cmake).
#pragma once

#include <array>
#include <cstdint>

#include "common/frame.h"
#include "runtime/host.h"
#include "runtime/input.h"

namespace runtime {

class HandheldHost final : public Host {
 public:
  // The programs pass their build setting: the frame copied to the panel, or (vorlakine-640)
  // the display region of a 640 x 480 screen scaled to it.
  explicit HandheldHost(bool region_of_640x480) : screen_640x480_(region_of_640x480) {}
  HandheldHost(const HandheldHost&) = delete;
  HandheldHost& operator=(const HandheldHost&) = delete;
  ~HandheldHost() override { close(); }

  // Starts the clock, opens the framebuffer (mapped, or written where it cannot be mapped)
  // and maps the register block for the buttons. A device that is missing is done without:
  // the show plays unseen, or without buttons, and ends by itself.
  void open();
  // Closes the framebuffer, before the menu program takes the machine over.
  void close();

  uint32_t ticks_ms() override;
  // One thread: the sound is mixed between frames, so the lock guards nothing.
  void lock_audio() override {}
  void unlock_audio() override {}
  common::FrameBuffer lock_frame() override { return common::as_frame(frame_.data()); }
  void present() override;
  // Each button that went down since the last call, in button order.
  void handle_events(InputState& state) override;

 private:
  uint32_t buttons_now() const;

  bool screen_640x480_;
  int framebuffer_fd_ = -1;
  uint16_t* panel_ = nullptr;  // the mapped framebuffer, or null
  volatile uint16_t* registers_ = nullptr;
  uint32_t held_ = 0;
  int64_t start_us_ = 0;
  uint32_t last_present_ms_ = 0;
  alignas(8) std::array<uint16_t, common::FRAME_PIXELS> frame_{};
  alignas(8) std::array<uint16_t, common::FRAME_PIXELS> scaled_{};  // vorlakine-640's panel image
};

}  // namespace runtime
