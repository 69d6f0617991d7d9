// The music as the rest of the show sees it: open, load, start, the mixing step that the audio
// device (or a virtual clock) drives, and the music clock that turns the time into the song
// position being heard. All of it works on one Music value: the program owns one, the
// device's callback reaches it through its user data, and each test or tool makes its own.
// Everything here runs on plain buffers and a given time; the SDL device is in audio_sdl.h.
// No SDL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <span>
#include <vector>

#include "common/clock.h"
#include "common/rng.h"
#include "music/driver.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/replayer.h"

namespace music {

// row_start_time of a position not heard yet.
inline constexpr int32_t ROW_TIME_UNSET = 9999999;
inline constexpr int ROW_TIME_COUNT = 10000;  // indexed by order * 64 + row
inline constexpr int MUSIC_RATE = 44100;      // frames a second; the only rate the clock's constants fit
inline constexpr int MUSIC_CHANNELS = 2;      // a frame is one 16-bit sample per channel
inline constexpr int MUSIC_FRAME_BYTES = MUSIC_CHANNELS * 2;
// The frames of one buffer the sound device asks for (5.8 ms at 44100 Hz): the programs open
// the device with it, and the silent device, the virtual host and the page's sound output
// ask for the music's frames in buffers of the same size.
inline constexpr int DEVICE_BUFFER_FRAMES = 256;
// music_mix_at stamps each run 4096 frames (92.9 ms) early: that stands for the output latency
// beyond the device buffer, so a scene changes when its row is heard, not when it is mixed. An
// output that knows when each run is heard (the page's) adds it back to the time it passes.
inline constexpr int STAMP_LATENCY_FRAMES = 4096;

// The time to pass music_mix_at for a run of 256 frames that an output knows will be heard
// from `heard_ms` on: the stamps then fall on the moment each row is heard.
constexpr int32_t mix_time_of_heard_run(int64_t heard_ms) {
  return int32_t(heard_ms + int64_t(STAMP_LATENCY_FRAMES - 256) * 1000 / MUSIC_RATE);
}

// Song positions (order * 100 + row, as the show and its users count them) and row indexes
// (order * 64 + row, as the row-time table is indexed), one into the other. -1 ("nothing
// heard yet") stays -1 both ways.
constexpr int32_t row_index(int32_t order, int32_t row) { return order * PT_ROWS + row; }
constexpr int32_t order_of_position(int32_t position) { return position / 100; }
constexpr int32_t row_of_position(int32_t position) { return position % 100; }
constexpr int32_t row_index_of_position(int32_t position) {
  return row_index(order_of_position(position), row_of_position(position));
}
constexpr int32_t position_of_row_index(int32_t index) { return (index / PT_ROWS) * 100 + index % PT_ROWS; }

// When a device that takes buffers of `frames` frames at `rate` frames a second asks for
// buffer k: k * frames * 1000 / rate ms after it asked for buffer 0, truncated as a
// millisecond timer reports it (256 frames at 44100 Hz: buffer 1 at 5 ms, buffer 2 at 11 ms).
// The silent device and the virtual host both keep this schedule.
struct BufferSchedule {
  int frames = DEVICE_BUFFER_FRAMES;
  int rate = MUSIC_RATE;
  uint64_t due_ms(uint64_t k) const { return k * uint64_t(frames) * 1000 / uint64_t(rate); }
};

// A row start, as tools and tests see it.
struct RowStart {
  int32_t order;
  int32_t row;
  int32_t pattern;
  int64_t frame;  // first output frame of the row, counted from the first mixed frame
  int32_t speed;  // in force once the row's first tick ran
  int32_t tempo;
  bool order_advanced;  // reached by leaving a pattern (end, break, jump), not by a loop
  // Beside order and row, all that decides which rows come next: the pending pattern-break
  // row and each channel's pattern-loop start row and count left (E6x).
  int32_t break_row;
  std::array<uint8_t, PT_MAX_CHANNELS> loop_row;
  std::array<uint8_t, PT_MAX_CHANNELS> loop_count;
};
using RowObserver = void (*)(const RowStart& start, void* context);

// The clock's side: when each row was heard, and what the frame side last read.
struct RowClock {
  std::array<int32_t, ROW_TIME_COUNT> row_times;
  int32_t row_time_fill = 0;
  int32_t row_time_cursor = -1;
  int32_t position = -1;
  int32_t mix_call_ticks = 0;
  int32_t tick_frames_left = 0;
  int32_t rate = 0;
  bool loaded = false;
  int64_t frames_mixed = 0;
  RowObserver observer = nullptr;
  void* observer_context = nullptr;

  RowClock() { row_times.fill(ROW_TIME_UNSET); }
};

// Where a silent device's buffers go once mixed: nowhere, or to a file that takes sound but
// cannot say how much it holds (the handheld's sound device when its settings fail).
using BufferSink = void (*)(const uint8_t* bytes, int len, void* context);

// The device that stands in when the sound device would not open (see music_start_silent).
struct SilentDevice {
  bool active = false;
  uint32_t start_ms = 0;  // when buffer 0 was due
  int64_t next = 0;       // the next buffer to ask for
  BufferSchedule schedule;
  std::vector<uint8_t> buffer;
  BufferSink sink = nullptr;
  void* sink_context = nullptr;
};

// Everything the music keeps from one call to the next. A fresh value is the program's start:
// no driver bound, no module, the clock before its first row. The driver's context points into
// the value itself, so it stays where it was made.
struct Music {
  PtDriverBinding driver;
  PtModule module;
  PtPlayer player;
  PtMixer mixer;
  RowClock clock;
  SilentDevice silent;
  // The module image the player plays: music_load's own copy, whose patterns it unpacks in
  // place and into which the module and the mixer keep pointers.
  std::vector<uint8_t> image;

  Music() = default;
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;
};

// Binds the driver to the music's own mixer without any device, runs init(rate), sets master
// volume 64 and resets the clock. Returns 1. For tests, tools and offline capture.
int music_open_virtual(Music& music, int rate);

// The device-independent half of opening, for a driver already bound: init(rate), master
// volume 64, clock reset. music_open (SDL) and music_open_virtual call it.
void music_init_core(Music& music, int rate);

// Loads the module image of `size` bytes: song position to order 0 row 0, the mixer's voices
// and samples cleared (so nothing points into an earlier image), the image copied into the
// music (the caller's stays as it is and may go), pt_takemod on the copy, and pt_reset with
// `rng` on success. Returns 1, or 0 for a rejected file (music_error says why); after a
// rejection music_mix_at stays silent and the clock stays at position 0.
int music_load(Music& music, const uint8_t* image, std::size_t size, common::Rng& rng);

// The same with a generator of its own at the start of seed 1's sequence: for the tools and
// tests that play a module alone, where nothing else draws before the replayer's reset.
int music_load(Music& music, const uint8_t* image, std::size_t size);

// Whether music_load would take this module image: parses a copy of it with no driver bound
// and touches no Music. Returns nullptr for a playable module, or the loader's reason
// ("pt_takemod error: file too short!"). Start-up asks this before any
// device is opened, since a refused module would hold the show on its first scene forever.
const char* music_check_module(const uint8_t* image, std::size_t size);

// Computes the tick length when a module is loaded; opens no device.
void music_start_core(Music& music);

// A module played alone, on no device: music_open_virtual at `rate`, music_load of the image
// with a generator of its own (as music_load without one) and music_start_core. Returns
// music_load's 1, or 0 for a rejected file (music_error says why). For the tools, tests and
// benchmarks that play a module by itself.
int music_start_alone(Music& music, int rate, const uint8_t* image, std::size_t size);

// One audio callback's work with the callback's tick count: stamps each run of frames with
// the time it will be heard, runs replayer ticks at tick boundaries and mixes between them into
// stream (which must hold silence). len is in bytes, 4 per frame. A null stream mixes nothing
// but moves everything on exactly as mixing would (fast-forward). Does nothing when no driver
// is bound or no module is loaded. Call under the audio lock.
void music_mix_at(Music& music, uint8_t* stream, int len, int32_t now_ms);

// A silent device for a machine whose sound device would not open: from `now_ms` on it asks
// for a buffer of `frames` frames each time one is due by the clock (every 256 frames is
// 5.8 ms at 44100 Hz), so the show plays in silence at its true speed. It has no thread of
// its own: music_frame_sync asks it for the buffers due by the time it reads, each mixed with
// the tick count at which it was due, so every row is stamped as if it had been heard. A
// buffer more than a second late (a stopped process) is not made up: the device starts
// afresh from the time it is next asked, and the music has waited, as a device's would.
// Needs the mixer bound and a module loaded, like the device. Each buffer mixed goes to
// `sink` with `context`, when one is given.
void music_start_silent(Music& music, uint32_t now_ms, int frames, BufferSink sink = nullptr,
                        void* context = nullptr);

// Whether the silent device runs (since music_start_silent).
bool music_silent(const Music& music);

// Advances the clock to clock.ticks_ms() under the clock's audio lock and returns the song
// position being heard (order * 100 + row; 0 until the first row is heard). Never goes back.
int32_t music_frame_sync(Music& music, common::Clock& clock);

// music_frame_sync, then the heard time of each of `positions` (as row_start_time gives it)
// into the same entry of `heard_ms`, all under one hold of the audio lock: what a frame is
// drawn from comes from one moment of the music. The two spans have the same size.
int32_t music_frame_sync(Music& music, common::Clock& clock, std::span<const int32_t> positions,
                         std::span<int32_t> heard_ms);

// The position of the last music_frame_sync; -1 before the first.
int32_t song_position(const Music& music);

// The tick count at which position (order * 100 + row) was first heard, read under the lock;
// ROW_TIME_UNSET if it has not been heard yet (or lies outside the table).
int32_t row_start_time(Music& music, common::Clock& clock, int32_t position);

// Stamps every position from the last stamped one up to (order, row) with time t, once.
// Ignores order -1 and anything outside orders 0..128, rows 0..63, and positions already passed.
void record_row_time(RowClock& clock, int32_t order, int32_t row, int32_t t);

// All row times unset, fill 0, cursor -1.
void reset_row_times(RowClock& clock);

// The loader's last error text ("" until a load fails). Never printed here.
const char* music_error(const Music& music);


// Calls observer (under the audio lock, from music_mix_at) at every row start; null stops it.
void music_set_row_observer(Music& music, RowObserver observer, void* context);

// Frames mixed (or skipped with a null stream) since the last successful load.
int64_t music_frames_mixed(const Music& music);

}  // namespace music
