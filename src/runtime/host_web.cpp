// The browser's side of the programs' host. Only the browser build compiles this file; the
// page's side is web/library_vorlakine.js.
#include "runtime/host_web.h"

#include "music/audio_web.h"
#include "runtime/present.h"

extern "C" {
// In web/library_vorlakine.js.
uint32_t vk_web_ticks();
void vk_web_present(const uint8_t* rgba, int width, int height);
}

namespace runtime {
namespace {

// The show has no mixer volume in the browser: the page's own volume stands for it.
void no_volume(int32_t, int32_t) {}

}  // namespace

uint32_t WebHost::ticks_ms() { return vk_web_ticks(); }

void WebHost::fast_forward(music::Music& music, int bytes) { music::music_skip_web(music, bytes, ticks_ms()); }

void WebHost::present() {
  frame_to_rgba(common::as_const_frame(frame_.data()), rgba_.data());
  vk_web_present(rgba_.data(), common::FRAME_WIDTH, common::FRAME_HEIGHT);
}

void WebHost::handle_events(InputState& state) {
  for (int i = 0; i < key_count_; ++i) apply_input_event(state, keys_[std::size_t(i)], no_volume);
  key_count_ = 0;
}

void WebHost::queue_key(bool down, int32_t code) {
  if (key_count_ >= KEY_QUEUE_SIZE) return;
  keys_[std::size_t(key_count_++)] = {down ? InputEvent::Type::key_down : InputEvent::Type::key_up, code};
}

}  // namespace runtime
