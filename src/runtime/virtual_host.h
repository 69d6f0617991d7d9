// A host with no machine behind it: time moves only when told, the frame is a buffer of its
// own, and the audio the device would have pulled is mixed here as time passes. Tests and
// the offline capture run the programs' own frame loop on it, faster than real time and
// the same on every run.
#pragma once

#include <array>
#include <cstdint>

#include "music/music.h"
#include "runtime/host.h"

namespace runtime {

class VirtualHost : public Host {
 public:
  // Mixes `music` as the device would; it must outlive the host.
  explicit VirtualHost(music::Music& music) : music_(music) {}

  uint32_t ticks_ms() override { return now_ms_; }
  // No audio thread runs beside it, so the lock guards nothing.
  void lock_audio() override {}
  void unlock_audio() override {}
  common::FrameBuffer lock_frame() override { return common::as_frame(frame_.data()); }
  void present() override { on_present(common::as_const_frame(frame_.data())); }
  // Nobody presses anything: the show plays to its end.
  void handle_events(InputState&) override {}

  // Moves the clock to `now_ms` (never back) and first mixes every device buffer the audio
  // device would have asked for by then. Buffer k (frames 256k ..) is asked for when the
  // device's BufferSchedule says, the moment its first frame is due: with no output latency
  // behind the buffer, what is mixed is what is heard. The music clock stamps each row 4096 frames before the run that
  // starts it is mixed, so a row's stamp has passed as soon as it is written, and the first
  // frame after its buffer shows it: within a buffer (5.8 ms) of its first sound.
  void advance_to(uint32_t now_ms);

 protected:
  music::Music& music() { return music_; }
  // Called with every frame as it would be shown.
  virtual void on_present(common::ConstFrameBuffer) {}
  // Called with every device buffer of sound, in order (256 stereo frames, 16-bit).
  virtual void on_audio(const int16_t*, int) {}

 private:
  music::Music& music_;
  uint32_t now_ms_ = 0;
  uint64_t audio_chunks_ = 0;
  music::BufferSchedule schedule_;
  alignas(8) std::array<uint16_t, common::FRAME_PIXELS> frame_{};
  alignas(8) std::array<int16_t, music::DEVICE_BUFFER_FRAMES * music::MUSIC_CHANNELS> audio_{};
};

}  // namespace runtime
