// The music's sound output in the browser: the page's Web Audio processor pulls runs of our
// mixing through vk_audio_mix_run, or the music clock's silent device mixes them as time
// passes. Only the browser build compiles this file; the page's side is
// web/library_vorlakine.js.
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
  Music* music = nullptr;  // what the page's processor mixes: the page has no user data to give
  bool audible = false;
  alignas(8) int16_t run[RUN_FRAMES * 2] = {};
};

WebAudioState web_audio;

}  // namespace

int music_open_web(Music& music, int rate) {
  web_audio.music = &music;
  music.driver = pt_mixer_binding(music.mixer);
  music_init_core(music, rate);
  web_audio.audible = vk_web_audio_open(rate, RUN_FRAMES) == 1;
  return web_audio.audible ? 1 : 0;
}

void music_start_web(Music& music, int ticks_per_second, uint32_t now_ms) {
  music_start_core(music, ticks_per_second);
  // Without the page's sound the desktop's silent device serves: each frame's sync with the
  // music mixes the runs due by then.
  if (web_audio.audible)
    vk_web_audio_start();
  else
    music_start_silent(music, now_ms, RUN_FRAMES);
}

void music_stop_web() {
  if (web_audio.audible) vk_web_audio_stop();
}

bool music_web_audible() { return web_audio.audible; }

}  // namespace music

// Called by the page's processor for each run of its buffer, with the time (on the show's
// millisecond clock) at which the run's first frame will be heard; returns the run's 256
// stereo 16-bit frames. A desktop device asks for a buffer one buffer before it is heard,
// and the clock's stamps are measured from that call, so the run is mixed as if asked then.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* vk_audio_mix_run(double heard_ms) {
  const double asked = heard_ms - double(music::RUN_FRAMES) * 1000.0 / music::MUSIC_RATE;
  int16_t* run = music::web_audio.run;
  std::memset(run, 0, sizeof music::web_audio.run);
  if (music::web_audio.music == nullptr) return run;
  music::music_mix_at(*music::web_audio.music, reinterpret_cast<uint8_t*>(run), music::RUN_FRAMES * music::BYTES_PER_FRAME,
                      int32_t(std::floor(asked)));
  return run;
}
