// The SDL side of the music: the audio device, whose callback drives music_mix_at, and a clock
// backed by SDL's timer and audio lock for the frame loop.
#pragma once

#include <cstdint>

#include "common/clock.h"
#include "music/music.h"

namespace music {

// Opens the device (44100 Hz, signed 16-bit stereo, `frames` per buffer, paused) with
// music_mix as its callback and `music` as its user data, binds the music's driver to its mixer, runs init, master volume 64 and
// resets the clock. When the device cannot be opened (no sound card, a remote session, the
// device held by another program) returns 0 with audio_error() "SDL audio error" and SDL's
// reason in audio_device_error(), but binds the mixer all the same: music_start then starts
// the clock's silent device, so the show still plays, in silence, at its true speed.
int music_open(Music& music, int rate, int frames);

// Computes the tick length and unpauses the device, or starts the silent device in its place.
void music_start(Music& music, int ticks_per_second);

// The device callback: clears the stream (the device does not promise silence), then mixes
// into it with SDL_GetTicks() as the time. userdata is the Music the device was opened for.
void music_mix(void* userdata, uint8_t* stream, int len);

// Opens SDL audio with music_mix as callback for `music`; 1 on success.
int audio_open_device(Music& music, int rate, int frames);

// Opens the device and binds the music's driver to its mixer; 1 on success.
int audio_bind_sdl(Music& music, int rate, int frames);

const char* audio_error();        // "" until opening fails
const char* audio_driver_name();  // "SDL audio" once bound, "" before
const char* audio_device_error(); // SDL's reason the device would not open, "" otherwise

// SDL_GetTicks and SDL_LockAudio/SDL_UnlockAudio as a common::Clock.
common::Clock& sdl_clock();

}  // namespace music
