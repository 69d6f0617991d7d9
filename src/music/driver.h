// The table of voice operations through which the loader, the replayer and the clock reach
// the mixer. Binding a different table (a recording one in tests) shows exactly what the
// player sends; with no table bound, nothing is sent at all. No SDL here.
#pragma once

#include <cstdint>

namespace music {

struct PtDriver {
  void (*init)(int rate);
  // data must stay readable from data[0] to data[max(length - 1, loop_end)].
  void (*define_sample)(int sample, const int8_t* data, int32_t length, int32_t loop_start,
                        int32_t loop_end, int32_t looped);
  void (*set_voice_count)(int count);
  void (*select_voice)(int voice);
  void (*set_sample)(int sample);
  void (*set_volume)(int volume);
  void (*set_pan)(int pan);
  void (*set_period)(int period);
  void (*set_position)(uint32_t offset);
  void (*set_master_volume)(int volume);
};

// The bound table, or null while none is bound (program start, or the device failed).
const PtDriver* pt_driver();

// Binds a table (null unbinds). The table must outlive the binding.
void pt_bind_driver(const PtDriver* driver);

}  // namespace music
