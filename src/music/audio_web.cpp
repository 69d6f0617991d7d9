// The music's sound output in the browser: the page fills its audio worklet's queue with runs
// of our mixing through vk_audio_render_run, resampled to the audio context's own rate where
// that is not the mixer's, or the music clock's silent device mixes them as time passes. Only
// the browser build compiles this file; the page's side is web/library_vorlakine.js.
#include "music/audio_web.h"

#include <emscripten.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "music/driver.h"
#include "music/mixer.h"
#include "music/music.h"

extern "C" {
// In web/library_vorlakine.js: the context's rate when the page plays sound, else 0.
int vk_web_audio_open(int run_frames, int mix_rate);
void vk_web_audio_start();
void vk_web_audio_stop();
void vk_web_audio_fast(int held);
}

namespace music {
namespace {

// The highest context rate served: a run's output must fit out[].
constexpr int MAX_OUTPUT_RATE = 192000;
constexpr int MAX_RUN_OUTPUT = DEVICE_BUFFER_FRAMES * MAX_OUTPUT_RATE / MUSIC_RATE + 16;
// Speex's quality 0..10: 7 keeps the aliasing of a 44.1 -> 48 kHz step far below the 16-bit
// mix's own noise, and costs a few per cent of one core at 96 kHz.
constexpr int RESAMPLER_QUALITY = 7;

struct WebAudioState {
  Music* music = nullptr;  // what the page's queue is filled from: the page has no user data to give
  bool audible = false;
  int output_rate = 0;
  SpeexResamplerState* resampler = nullptr;  // only when output_rate is not the mixer's
  // A run is what a desktop sound device asks for at once, so the replayer and the stamps see
  // the same calls as on a desktop.
  alignas(8) int16_t run[DEVICE_BUFFER_FRAMES * MUSIC_CHANNELS] = {};
  alignas(8) int16_t out[MAX_RUN_OUTPUT * 2] = {};
};

WebAudioState web_audio;

void close_resampler() {
  if (web_audio.resampler != nullptr) speex_resampler_destroy(web_audio.resampler);
  web_audio.resampler = nullptr;
}

}  // namespace

int music_open_web(Music& music, int rate) {
  web_audio.music = &music;
  music.driver = pt_mixer_binding(music.mixer);
  music_init_core(music, rate);
  close_resampler();
  web_audio.output_rate = vk_web_audio_open(DEVICE_BUFFER_FRAMES, rate);
  if (web_audio.output_rate > MAX_OUTPUT_RATE || web_audio.output_rate < 8000) web_audio.output_rate = 0;
  if (web_audio.output_rate != 0 && web_audio.output_rate != rate) {
    int err = 0;
    web_audio.resampler = speex_resampler_init(2, spx_uint32_t(rate), spx_uint32_t(web_audio.output_rate),
                                               RESAMPLER_QUALITY, &err);
    if (web_audio.resampler == nullptr) web_audio.output_rate = 0;
  }
  web_audio.audible = web_audio.output_rate != 0;
  return web_audio.audible ? 1 : 0;
}

void music_start_web(Music& music, [[maybe_unused]] int ticks_per_second, uint32_t now_ms) {
  music_start_core(music);
  // Without the page's sound the desktop's silent device serves: each frame's sync with the
  // music mixes the runs due by then.
  if (web_audio.audible)
    vk_web_audio_start();
  else
    music_start_silent(music, now_ms, DEVICE_BUFFER_FRAMES);
}

void music_stop_web() {
  if (web_audio.audible) vk_web_audio_stop();
  web_audio.audible = false;
  web_audio.music = nullptr;
  close_resampler();
}

void music_web_fast(bool held) {
  if (web_audio.audible) vk_web_audio_fast(held ? 1 : 0);
}

void music_skip_web(Music& music, int bytes, uint32_t now_ms) {
  constexpr int RUN_BYTES = DEVICE_BUFFER_FRAMES * MUSIC_FRAME_BYTES;
  // Each run dated as one heard from now_ms on, so its rows are stamped from then.
  for (int left = bytes; left > 0; left -= RUN_BYTES)
    music_mix_at(music, nullptr, std::min(left, RUN_BYTES), mix_time_of_heard_run(now_ms));
}

bool music_web_audible() { return web_audio.audible; }

}  // namespace music

// Called by the page for each run it queues, with the time (on the show's millisecond clock)
// at which the run's first mixer frame will be heard. Mixes 256 stereo 16-bit frames at the
// mixer's rate and returns how many frames at the context's rate they make (256 at the
// mixer's own rate, which passes them untouched), left at vk_audio_output(). The clock stamps
// a run one buffer and a desktop device's output latency ahead of the call that mixes it; the
// page knows when the run is heard, so the call is dated by that time less the two, and each
// row is stamped with the moment it is heard. The stamps stay in the mixer's time whatever
// rate the page plays at.
extern "C" EMSCRIPTEN_KEEPALIVE int vk_audio_render_run(double heard_ms) {
  using namespace music;
  const double asked = heard_ms - double(DEVICE_BUFFER_FRAMES - STAMP_LATENCY_FRAMES) * 1000.0 / MUSIC_RATE;
  int16_t* run = web_audio.run;
  std::memset(run, 0, sizeof web_audio.run);
  if (web_audio.music != nullptr)
    music_mix_at(*web_audio.music, reinterpret_cast<uint8_t*>(run), DEVICE_BUFFER_FRAMES * MUSIC_FRAME_BYTES,
                 int32_t(std::floor(asked)));
  if (web_audio.resampler == nullptr) {
    std::memcpy(web_audio.out, run, sizeof web_audio.run);
    return DEVICE_BUFFER_FRAMES;
  }
  spx_uint32_t in_frames = DEVICE_BUFFER_FRAMES;
  spx_uint32_t out_frames = MAX_RUN_OUTPUT;
  speex_resampler_process_interleaved_int(web_audio.resampler, run, &in_frames, web_audio.out, &out_frames);
  return int(out_frames);
}

extern "C" EMSCRIPTEN_KEEPALIVE int16_t* vk_audio_output() { return music::web_audio.out; }

// How many mixer frames late the resampler's output is (half its filter), 0 without one: the
// page counts it into the time each run is heard.
extern "C" EMSCRIPTEN_KEEPALIVE int vk_audio_delay_frames() {
  if (music::web_audio.resampler == nullptr) return 0;
  return speex_resampler_get_input_latency(music::web_audio.resampler);
}
