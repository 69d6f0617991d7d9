#include "runtime/virtual_host.h"

#include <cstring>

#include "music/music.h"

namespace runtime {
namespace {

void ignore_volume(int32_t, int32_t) {}

}  // namespace

void VirtualHost::present() {
  ++frames_presented_;
  on_present(common::as_const_frame(frame_.data()));
}

void VirtualHost::handle_events(InputState& state) {
  for (int i = 0; i < event_count_; ++i) apply_input_event(state, events_[std::size_t(i)], ignore_volume);
  event_count_ = 0;
}

void VirtualHost::push_event(const InputEvent& event) {
  if (event_count_ < int(events_.size())) events_[std::size_t(event_count_++)] = event;
}

void VirtualHost::advance_to(uint32_t now_ms) {
  if (now_ms < now_ms_) return;
  for (;;) {
    // Call time of the next buffer, in whole milliseconds as the timer would report it.
    const uint64_t call_ms = audio_chunks_ * AUDIO_CHUNK_FRAMES * 1000 / AUDIO_RATE_HZ;
    if (call_ms > now_ms) break;
    now_ms_ = uint32_t(call_ms);
    std::memset(audio_.data(), 0, sizeof audio_);
    lock_audio();
    music::music_mix_at(reinterpret_cast<uint8_t*>(audio_.data()), int(sizeof audio_), int32_t(call_ms));
    unlock_audio();
    on_audio(audio_.data(), AUDIO_CHUNK_FRAMES);
    ++audio_chunks_;
  }
  now_ms_ = now_ms;
}

}  // namespace runtime
