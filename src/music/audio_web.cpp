// The music's sound output in the browser: the page's Web Audio processor pulls runs of our
// mixing through vk_audio_mix_run, or a silent device mixes them as time passes. Only the
// browser build compiles this file; the page's side is web/library_vorlakine.js.
#include "music/audio_web.h"

#include <emscripten.h>

#include <cmath>
#include <cstring>

#include "music/driver.h"
#include "music/mixer.h"
#include "music/music.h"

extern "C" {
// In web/library_vorlakine.js.
int vk_web_audio_open(int rate, int run_frames);
void vk_web_audio_start();
void vk_web_audio_stop();
}

namespace music {
namespace {

// What a desktop sound device asks for per callback; the page's processor pulls its larger
// buffers in runs of this size, so the replayer and the stamps see the same calls.
constexpr int RUN_FRAMES = 256;
constexpr int BYTES_PER_FRAME = 4;

struct WebAudioState {
  bool audible = false;
  bool silent_running = false;
  uint32_t silent_start_ms = 0;
  uint64_t silent_runs = 0;
  alignas(8) int16_t run[RUN_FRAMES * 2] = {};
};

WebAudioState web_audio;

void mix_run(int32_t asked_ms) {
  std::memset(web_audio.run, 0, sizeof web_audio.run);
  music_mix_at(reinterpret_cast<uint8_t*>(web_audio.run), RUN_FRAMES * BYTES_PER_FRAME, asked_ms);
}

}  // namespace

int music_open_web(int rate) {
  pt_bind_driver(&pt_mixer_driver);
  music_init_core(rate);
  web_audio.audible = vk_web_audio_open(rate, RUN_FRAMES) == 1;
  return web_audio.audible ? 1 : 0;
}

void music_start_web(int ticks_per_second, uint32_t now_ms) {
  music_start_core(ticks_per_second);
  if (web_audio.audible) {
    vk_web_audio_start();
  } else {
    web_audio.silent_running = true;
    web_audio.silent_start_ms = now_ms;
    web_audio.silent_runs = 0;
  }
}

void music_pump_silent(uint32_t now_ms) {
  if (!web_audio.silent_running) return;
  for (;;) {
    // Run k is asked for when its first frame is due, in whole milliseconds as a timer
    // reports them: the same calls a device would make, only nobody hears them.
    const uint64_t asked = web_audio.silent_start_ms + web_audio.silent_runs * RUN_FRAMES * 1000 / MUSIC_RATE;
    if (asked > now_ms) break;
    mix_run(int32_t(asked));
    ++web_audio.silent_runs;
  }
}

void music_stop_web() {
  if (web_audio.audible) vk_web_audio_stop();
  web_audio.silent_running = false;
}

bool music_web_audible() { return web_audio.audible; }

}  // namespace music

// Called by the page's processor for each run of its buffer, with the time (on the show's
// millisecond clock) at which the run's first frame will be heard; returns the run's 256
// stereo 16-bit frames. A desktop device asks for a buffer one buffer before it is heard,
// and the clock's stamps are measured from that call, so the run is mixed as if asked then.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* vk_audio_mix_run(double heard_ms) {
  const double asked = heard_ms - double(music::RUN_FRAMES) * 1000.0 / music::MUSIC_RATE;
  music::mix_run(int32_t(std::floor(asked)));
  return music::web_audio.run;
}
