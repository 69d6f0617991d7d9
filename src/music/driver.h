// The table of voice operations through which the loader, the replayer and the clock reach
// the mixer, and its binding to the state those operations work on. Binding a different table
// (a recording one in tests) shows exactly what the player sends; with no table bound,
// nothing is sent at all. No SDL here.
#pragma once

#include <cstdint>

namespace music {

// Every operation gets the binding's context first: the state it works on (the mixer's
// voices, or a test's record).
struct PtDriver {
  void (*init)(void* context, int rate);
  // data must stay readable from data[0] to data[max(length - 1, loop_end)].
  void (*define_sample)(void* context, int sample, const int8_t* data, int32_t length,
                        int32_t loop_start, int32_t loop_end, int32_t looped);
  void (*set_voice_count)(void* context, int count);
  void (*select_voice)(void* context, int voice);
  void (*set_sample)(void* context, int sample);
  void (*set_volume)(void* context, int volume);
  void (*set_pan)(void* context, int pan);
  void (*set_period)(void* context, int period);
  void (*set_position)(void* context, uint32_t offset);
  void (*set_master_volume)(void* context, int volume);
};

// A table and the state its operations are given. Unbound (no table) until the music is
// opened, and after a device failed; the table and the context must outlive the binding.
struct PtDriverBinding {
  const PtDriver* ops = nullptr;
  void* context = nullptr;

  explicit operator bool() const { return ops != nullptr; }
  void init(int rate) const { ops->init(context, rate); }
  void define_sample(int sample, const int8_t* data, int32_t length, int32_t loop_start, int32_t loop_end,
                     int32_t looped) const {
    ops->define_sample(context, sample, data, length, loop_start, loop_end, looped);
  }
  void set_voice_count(int count) const { ops->set_voice_count(context, count); }
  void select_voice(int voice) const { ops->select_voice(context, voice); }
  void set_sample(int sample) const { ops->set_sample(context, sample); }
  void set_volume(int volume) const { ops->set_volume(context, volume); }
  void set_pan(int pan) const { ops->set_pan(context, pan); }
  void set_period(int period) const { ops->set_period(context, period); }
  void set_position(uint32_t offset) const { ops->set_position(context, offset); }
  void set_master_volume(int volume) const { ops->set_master_volume(context, volume); }
};

}  // namespace music
