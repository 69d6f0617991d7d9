// The audio device through SDL: the only music file that includes SDL.
#include "music/audio_sdl.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "music/driver.h"
#include "music/mixer.h"
#include "music/music.h"

namespace music {
namespace {

class SdlClock final : public common::Clock {
 public:
  uint32_t ticks_ms() override { return SDL_GetTicks(); }
  void lock_audio() override { SDL_LockAudio(); }
  void unlock_audio() override { SDL_UnlockAudio(); }
};

SdlClock clock_sdl;

void callback(void* userdata, Uint8* stream, int len) { music_mix(userdata, stream, len); }

}  // namespace

int audio_open_device(Music& music, int rate, int frames) {
  SDL_AudioSpec desired{};
  SDL_AudioSpec obtained{};
  desired.freq = rate;
  desired.format = AUDIO_S16LSB;
  desired.channels = 2;
  desired.samples = Uint16(frames);
  desired.callback = callback;
  desired.userdata = &music;
  return SDL_OpenAudio(&desired, &obtained) < 0 ? 0 : 1;
}

int audio_bind_sdl(AudioDevice& device, Music& music, int rate, int frames) {
  device.opened = false;
  device.silent = false;
  if (audio_open_device(music, rate, frames) == 0) {
    device.error = "SDL audio error";
    return 0;
  }
  device.opened = true;
  music.driver = pt_mixer_binding(music.mixer);
  device.driver_name = "SDL audio";
  return 1;
}

int music_open(AudioDevice& device, Music& music, int rate, int frames) {
  device = AudioDevice{};
  if (audio_bind_sdl(device, music, rate, frames) == 0) {
    device.device_error = SDL_GetError();
    // The same mixing, driven by the timer instead of a device, keeps the show moving.
    music.driver = pt_mixer_binding(music.mixer);
    music_init_core(music, rate);
    device.silent = true;
    device.frames = frames;
    return 0;
  }
  music_init_core(music, rate);
  return 1;
}

void music_start(AudioDevice& device, Music& music, [[maybe_unused]] int ticks_per_second) {
  music_start_core(music);
  if (device.opened) SDL_PauseAudio(0);
  else if (device.silent) music_start_silent(music, SDL_GetTicks(), device.frames);
}

void music_mix(void* userdata, uint8_t* stream, int len) {
  if (userdata == nullptr || stream == nullptr || len <= 0) return;
  std::memset(stream, 0, std::size_t(len));
  music_mix_at(*static_cast<Music*>(userdata), stream, len, int32_t(SDL_GetTicks()));
}

common::Clock& sdl_clock() { return clock_sdl; }

}  // namespace music
