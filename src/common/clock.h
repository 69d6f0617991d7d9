// The seam between the show and the machine's time and audio lock. The programs pass a
// clock backed by SDL's millisecond timer and audio lock; tests and the offline capture
// pass a VirtualClock that they move by hand, so the same music, effects and frame loop
// run faster than real time and give the same result every run.
#pragma once

#include <cstdint>

namespace common {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since start, as SDL_GetTicks counts them.
  virtual uint32_t ticks_ms() = 0;
  // Guards everything the audio callback touches (replayer, voices, row times).
  virtual void lock_audio() = 0;
  virtual void unlock_audio() = 0;
};

// A clock that only moves when told. No audio thread runs beside it, so the lock is empty.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t start_ms = 0) : now_ms_(start_ms) {}
  uint32_t ticks_ms() override { return now_ms_; }
  void lock_audio() override { ++lock_depth_; }
  void unlock_audio() override { --lock_depth_; }

  void set(uint32_t now_ms) { now_ms_ = now_ms; }
  void advance(uint32_t ms) { now_ms_ += ms; }
  int lock_depth() const { return lock_depth_; }

 private:
  uint32_t now_ms_;
  int lock_depth_ = 0;
};

// Holds the audio lock for a scope.
class AudioLock {
 public:
  explicit AudioLock(Clock& clock) : clock_(clock) { clock_.lock_audio(); }
  ~AudioLock() { clock_.unlock_audio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

 private:
  Clock& clock_;
};

}  // namespace common
