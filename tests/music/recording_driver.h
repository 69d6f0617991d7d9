// A pt_driver that writes down what the player sends, voice by voice, so tests can check the
// replayer and the loader through the calls alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/driver.h"

namespace music_test {

struct DriverCall {
  enum Op { init, define_sample, set_voice_count, set_sample, set_volume, set_pan, set_period,
            set_position, set_master_volume } op;
  int voice;  // the voice selected when the call came (-1 for the non-voice operations)
  int64_t a, b, c, d, e;
  const int8_t* data;
};

struct Recording {
  std::vector<DriverCall> calls;
  int voice = 0;
  int selects = 0;  // select_voice calls: one per channel per tick
};

inline Recording recording;

inline const music::PtDriver recording_driver = {
    [](void*, int rate) { recording.calls.push_back({DriverCall::init, -1, rate, 0, 0, 0, 0, nullptr}); },
    [](void*, int n, const int8_t* data, int32_t length, int32_t loop_start, int32_t loop_end, int32_t looped) {
      recording.calls.push_back({DriverCall::define_sample, -1, n, length, loop_start, loop_end, looped, data});
    },
    [](void*, int count) { recording.calls.push_back({DriverCall::set_voice_count, -1, count, 0, 0, 0, 0, nullptr}); },
    [](void*, int voice) {
      recording.voice = voice;
      ++recording.selects;
    },
    [](void*, int n) { recording.calls.push_back({DriverCall::set_sample, recording.voice, n, 0, 0, 0, 0, nullptr}); },
    [](void*, int v) { recording.calls.push_back({DriverCall::set_volume, recording.voice, v, 0, 0, 0, 0, nullptr}); },
    [](void*, int p) { recording.calls.push_back({DriverCall::set_pan, recording.voice, p, 0, 0, 0, 0, nullptr}); },
    [](void*, int p) { recording.calls.push_back({DriverCall::set_period, recording.voice, p, 0, 0, 0, 0, nullptr}); },
    [](void*, uint32_t o) { recording.calls.push_back({DriverCall::set_position, recording.voice, o, 0, 0, 0, 0, nullptr}); },
    [](void*, int v) { recording.calls.push_back({DriverCall::set_master_volume, -1, v, 0, 0, 0, 0, nullptr}); },
};

inline void start_recording() { recording = Recording{}; }

// The voice operations sent to one voice, as compact text: "v48 p64 s1 t428 o0" (volume, pan,
// sample, period, position), in order.
inline std::string voice_sends(int voice) {
  std::string text;
  for (const DriverCall& c : recording.calls) {
    if (c.voice != voice) continue;
    const char* prefix = nullptr;
    switch (c.op) {
      case DriverCall::set_volume: prefix = "v"; break;
      case DriverCall::set_pan: prefix = "p"; break;
      case DriverCall::set_sample: prefix = "s"; break;
      case DriverCall::set_period: prefix = "t"; break;
      case DriverCall::set_position: prefix = "o"; break;
      default: continue;
    }
    if (!text.empty()) text += ' ';
    text += prefix + std::to_string(c.a);
  }
  return text;
}

}  // namespace music_test
