// The handheld's side of the music: its OSS sound device, written from the frame loop on
// the one thread the program has. Each frame the music is mixed into the room the device
// reports, and each run is stamped with the time it will be heard, from what the device
// still holds before it. Where the device will not take the show's format or will not say
// what it holds, the silent device's schedule paces the music by the clock and its buffers
// are still written; where it cannot be opened at all, the silent device alone, as on a
// desktop without a sound card. Only the handheld's programs build this file.
#pragma once

#include <cstdint>

#include "music/music.h"

namespace music {

inline constexpr int OSS_RUN_FRAMES = 256;  // a desktop device's buffer, so the replayer sees the same calls

// What the program knows of the sound device it opened: a value its main owns.
struct OssDevice {
  int fd = -1;
  bool timed = false;      // the device took 44100 Hz 16-bit stereo and reports its room
  const char* error = "";  // why the device is not timed, "" when it is
  alignas(8) int16_t run[OSS_RUN_FRAMES * 2] = {};
};

// Opens `path` for writing and asks for 44100 Hz, signed 16-bit little-endian stereo in
// fragments of 1024 bytes (eight of them), binds the music's driver to its mixer, runs init,
// master volume 64 and resets the clock. Returns 1 when the device is timed.
int music_open_oss(OssDevice& device, Music& music, const char* path);

// Computes the tick length; where the device is not timed, starts the silent device (its
// buffers written to the device's file when that opened).
void music_start_oss(OssDevice& device, Music& music, int ticks_per_second, uint32_t now_ms);

// A timed device's share of a frame: every whole run that fits in the room it reports,
// mixed and written, each stamped as heard once what the device held before it has played.
void music_fill_oss(OssDevice& device, Music& music, uint32_t now_ms);

// Closes the device (the show has ended), so the menu program finds it free.
void music_close_oss(OssDevice& device);

}  // namespace music
