#include "runtime/host_handheld.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/block_copy.h"
#include "runtime/handheld.h"
#include "runtime/present.h"
#include "runtime/window_choice.h"

namespace runtime {
namespace {

int64_t now_us() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
}

}  // namespace

void HandheldHost::open() {
  start_us_ = now_us();
  last_present_ms_ = 0;
  framebuffer_fd_ = ::open(device_path(Device::framebuffer).c_str(), O_RDWR);
  if (framebuffer_fd_ >= 0) {
    void* map = mmap(nullptr, common::FRAME_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, framebuffer_fd_, 0);
    panel_ = map == MAP_FAILED ? nullptr : static_cast<uint16_t*>(map);
  }
  registers_ = map_io_registers();
  held_ = buttons_now();
}

void HandheldHost::close() {
  if (panel_ != nullptr) munmap(panel_, common::FRAME_BYTES);
  panel_ = nullptr;
  if (framebuffer_fd_ >= 0) ::close(framebuffer_fd_);
  framebuffer_fd_ = -1;
}

uint32_t HandheldHost::ticks_ms() { return uint32_t((now_us() - start_us_) / 1000); }

void HandheldHost::present() {
  const uint16_t* image = frame_.data();
  if (screen_640x480_) {
    present_display_region(common::as_const_frame(frame_.data()), scaled_.data());
    image = scaled_.data();
  }
  if (panel_ != nullptr) {
    common::block_copy(panel_, image, common::FRAME_BYTES);
  } else if (framebuffer_fd_ >= 0 && lseek(framebuffer_fd_, 0, SEEK_SET) == 0) {
    // A short or failed write leaves the panel as it was: the next frame tries again.
    (void)!write(framebuffer_fd_, image, common::FRAME_BYTES);
  }
  // The panel shows what the framebuffer holds whenever it refreshes; this keeps the frame
  // rate to the panel's.
  const uint32_t wait = present_wait_ms(last_present_ms_, ticks_ms());
  if (wait > 0) usleep(useconds_t(wait) * 1000);
  last_present_ms_ = ticks_ms();
}

uint32_t HandheldHost::buttons_now() const {
  if (registers_ == nullptr) return 0;
  return buttons_held(registers_[GPIO_C_LEVELS / 2], registers_[GPIO_D_LEVELS / 2], registers_[GPIO_M_LEVELS / 2]);
}

void HandheldHost::handle_events(InputState& state) {
  const uint32_t held = buttons_now();
  const uint32_t pressed = held & ~held_;
  held_ = held;
  for (int button = 0; button < BUTTON_COUNT; ++button) {
    if ((pressed >> button) & 1u) apply_input_event(state, {InputEvent::Type::button_down, button}, mixer_set_volume);
  }
}

}  // namespace runtime
