// The browser's side of the programs' host. Only the browser build compiles this file; the
// page's side is web/library_vorlakine.js.
#include "runtime/host_web.h"

#include <emscripten.h>

#include "runtime/present.h"

extern "C" {
// In web/library_vorlakine.js.
uint32_t vk_web_ticks();
void vk_web_present(const uint8_t* rgba, int width, int height);
}

namespace runtime {
namespace {

// Keys arrive from the page between frames and wait here for the next frame's events step.
// A frame sees at most this many; more in one frame are dropped, as a full event queue would.
constexpr int KEY_QUEUE_SIZE = 64;

struct KeyQueue {
  std::array<InputEvent, KEY_QUEUE_SIZE> events{};
  int count = 0;
};

KeyQueue key_queue;

// The show has no mixer volume in the browser: the page's own volume stands for it.
void no_volume(int32_t, int32_t) {}

}  // namespace

uint32_t WebHost::ticks_ms() { return vk_web_ticks(); }

void WebHost::present() {
  frame_to_rgba(common::as_const_frame(frame_.data()), rgba_.data());
  vk_web_present(rgba_.data(), common::FRAME_WIDTH, common::FRAME_HEIGHT);
}

void WebHost::handle_events(InputState& state) {
  for (int i = 0; i < key_queue.count; ++i) apply_input_event(state, key_queue.events[std::size_t(i)], no_volume);
  key_queue.count = 0;
}

}  // namespace runtime

// Called by the page for a key going down (down = 1) or up (0), with the key's code as the
// show knows it (27 escape, 32 space).
extern "C" EMSCRIPTEN_KEEPALIVE void vk_web_key(int down, int code) {
  using runtime::key_queue;
  if (key_queue.count >= runtime::KEY_QUEUE_SIZE) return;
  key_queue.events[std::size_t(key_queue.count++)] = {
      down ? runtime::InputEvent::Type::key_down : runtime::InputEvent::Type::key_up, int32_t(code)};
}
