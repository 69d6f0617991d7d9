// The browser side of the music: the page's audio (an audio worklet whose queue the page fills
// with 256-frame runs of our mixing, each stamped with the time it will be heard and resampled
// to the context's rate) or, where the page has no sound, the music clock's silent device, as
// on a desktop without a sound device.
#pragma once

#include <cstdint>

#include "music/music.h"

namespace music {

// Binds pt_driver to the mixer and runs init (rate), master volume 64 and the clock reset,
// like music_open, and asks the page for its sound output, resampling `rate` to the rate of the
// page's audio context where that differs. Returns 1 when the page plays the sound, 0 when the
// show runs on the silent device instead (no audio context, or one that did not start).
int music_open_web(Music& music, int rate);

// Computes the tick length and starts the sound output, or the silent device (device-sized
// buffers from `now_ms` on) in its place. `ticks_per_second` is music_start's: the tick length
// comes from the song's tempo alone.
void music_start_web(Music& music, int ticks_per_second, uint32_t now_ms);

// Stops the sound output (the show has ended) and lets go of the music.
void music_stop_web();

// Fast-forward held (true) or let go. While held, the page keeps little sound queued and
// dates what it mixes as heard at once, so the rows shown keep up with the music mixed; when
// let go, what was queued while fast is dropped, and the sound goes on from where the music
// stands.
void music_web_fast(bool held);

// One fast-forward step on the page (the frame loop's, through the page's host): `bytes` of
// music moved on without output, as music_mix_at with a null stream does, with each row
// passed stamped as heard from `now_ms` on (within a run of 256 frames). A desktop's step
// stamps them a step's length and more ahead, as its device's callback would be heard; the
// page has no such callback, and rows stamped ahead would go on being shown after the key is
// let go.
void music_skip_web(Music& music, int bytes, uint32_t now_ms);

// Whether the page's sound output plays the music (false: the silent device).
bool music_web_audible();

}  // namespace music
