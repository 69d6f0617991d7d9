// The SDL side of the music: the audio device, whose callback drives music_mix_at, and a clock
// backed by SDL's timer and audio lock for the frame loop.
#pragma once

#include <cstdint>
#include <string>

#include "common/clock.h"
#include "music/music.h"

namespace music {

// What the program knows of the one SDL audio device it opened: a value its main owns and
// hands to music_open and music_start. music_open starts it afresh, so no reason from an
// earlier open is left in it.
struct AudioDevice {
  const char* error = "";        // "SDL audio error" when opening failed, "" otherwise
  const char* driver_name = "";  // "SDL audio" once bound, "" before
  bool opened = false;
  bool silent = false;  // no device: the silent device of the music clock stands in
  int frames = 0;
  std::string device_error;  // SDL's reason the device would not open, "" otherwise
};

// Opens the device (44100 Hz, signed 16-bit stereo, `frames` per buffer, paused) with
// music_mix as its callback and `music` as its user data, binds the music's driver to its
// mixer, runs init, master volume 64 and resets the clock. When the device cannot be opened
// (no sound card, a remote session, the device held by another program) returns 0 with
// device.error "SDL audio error" and SDL's reason in device.device_error, but binds the mixer
// all the same: music_start then starts the clock's silent device, so the show still plays,
// in silence, at its true speed.
int music_open(AudioDevice& device, Music& music, int rate, int frames);

// Computes the tick length and unpauses the device, or starts the silent device in its place.
// The show passes 50 ticks a second, the tick rate at tempo 125, which the tick-length
// formula already holds: the tick length comes from the song's tempo alone.
void music_start(AudioDevice& device, Music& music, int ticks_per_second);

// The device callback: clears the stream (the device does not promise silence), then mixes
// into it with SDL_GetTicks() as the time. userdata is the Music the device was opened for.
void music_mix(void* userdata, uint8_t* stream, int len);

// Opens SDL audio with music_mix as callback for `music`; 1 on success.
int audio_open_device(Music& music, int rate, int frames);

// Opens the device and binds the music's driver to its mixer; 1 on success.
int audio_bind_sdl(AudioDevice& device, Music& music, int rate, int frames);

// SDL_GetTicks and SDL_LockAudio/SDL_UnlockAudio as a common::Clock.
common::Clock& sdl_clock();

}  // namespace music
