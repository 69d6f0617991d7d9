#include "runtime/virtual_host.h"

#include <cstring>

#include "music/music.h"

namespace runtime {

void VirtualHost::advance_to(uint32_t now_ms) {
  if (now_ms < now_ms_) return;
  for (;;) {
    // Call time of the next buffer, in whole milliseconds as the timer would report it.
    const uint64_t call_ms = schedule_.due_ms(audio_chunks_);
    if (call_ms > now_ms) break;
    now_ms_ = uint32_t(call_ms);
    std::memset(audio_.data(), 0, sizeof audio_);
    music::music_mix_at(music_, reinterpret_cast<uint8_t*>(audio_.data()), int(sizeof audio_), int32_t(call_ms));
    on_audio(audio_.data(), music::DEVICE_BUFFER_FRAMES);
    ++audio_chunks_;
  }
  now_ms_ = now_ms;
}

}  // namespace runtime
