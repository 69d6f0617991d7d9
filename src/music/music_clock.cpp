// The music clock and the mixing step: runs of frames between replayer ticks, each stamped
// with the time it will be heard, and the frame-side reading of those stamps. No SDL here.
#include "music/music.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

#include "music/driver.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/replayer.h"

namespace music {
namespace {

inline constexpr int32_t START_MASTER_VOLUME = 64;
// Each run is stamped 4096 frames (92.9 ms) early: that stands for the output latency beyond
// the device buffer, so a scene changes when its row is heard, not when it is mixed.
inline constexpr int64_t LATENCY_FRAMES = 4096;
inline constexpr int32_t LAST_STAMPED_ORDER = 128;

struct ClockState {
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

  ClockState() { row_times.fill(ROW_TIME_UNSET); }
};

ClockState clock_state;

// A silent device's buffer this late was not missed by a slow frame but by a stopped process.
inline constexpr int32_t SILENT_STALL_MS = 1000;

struct SilentDevice {
  bool active = false;
  uint32_t start_ms = 0;  // when buffer 0 was due
  int64_t next = 0;       // the next buffer to ask for
  int frames = 0;
  std::vector<uint8_t> buffer;

  uint32_t due_ms(int64_t k) const {
    return start_ms + uint32_t(k * frames * 1000 / MUSIC_RATE);
  }
  // Every buffer due by `now_ms`, in order, each with the time it was due. After a stall
  // the device starts afresh from now instead of making up for it.
  void pump(uint32_t now_ms) {
    if (int32_t(now_ms - due_ms(next)) > SILENT_STALL_MS) {
      start_ms = now_ms;
      next = 0;
    }
    while (int32_t(now_ms - due_ms(next)) >= 0) {
      std::fill(buffer.begin(), buffer.end(), uint8_t(0));
      music_mix_at(buffer.data(), int(buffer.size()), int32_t(due_ms(next)));
      ++next;
    }
  }
};

SilentDevice silent_device;

void report_row_start() {
  const PtPlayer& p = pt_player();
  if (clock_state.observer == nullptr || !p.row_started) return;
  const PtModule& m = pt_module();
  const RowStart start{p.started_order, p.started_row, m.order_table[std::size_t(p.started_order)],
                       clock_state.frames_mixed,
                       p.speed, p.tempo, p.order_advanced};
  clock_state.observer(start, clock_state.observer_context);
}

}  // namespace

void reset_row_times() {
  clock_state.row_times.fill(ROW_TIME_UNSET);
  clock_state.row_time_fill = 0;
  clock_state.row_time_cursor = -1;
}

void music_init_core(int rate) {
  clock_state.rate = rate;
  if (const PtDriver* d = pt_driver()) {
    d->init(rate);
    d->set_master_volume(START_MASTER_VOLUME);
  }
  reset_row_times();
  clock_state.frames_mixed = 0;
}

int music_open_virtual(int rate) {
  pt_bind_driver(&pt_mixer_driver);
  music_init_core(rate);
  return 1;
}

int music_load(uint8_t* image, std::size_t size) {
  pt_set_song_position(0, 0);
  // A second load must not leave voices or sample records pointing into the first image.
  if (const PtDriver* d = pt_driver()) d->init(clock_state.rate);
  clock_state.loaded = pt_takemod(image, size) == 1;
  if (!clock_state.loaded) return 0;
  pt_reset();
  // The new song's first tick comes with the next frame, and its frames count from there.
  clock_state.tick_frames_left = 0;
  clock_state.frames_mixed = 0;
  return 1;
}

const char* music_check_module(const uint8_t* image, std::size_t size) {
  // The loader rewrites patterns in place and registers samples with a bound driver: a copy
  // and no driver keep both the caller's image and the mixer untouched.
  std::vector<uint8_t> copy(image, image + size);
  const PtDriver* bound = pt_driver();
  pt_bind_driver(nullptr);
  const bool ok = pt_takemod(copy.data(), copy.size()) == 1;
  // The error text is static; the loader's pointers into the copy must not outlive it.
  const char* reason = ok ? nullptr : pt_module().error;
  pt_loader_reset();
  pt_bind_driver(bound);
  return reason;
}

void music_start_core(int /*ticks_per_second*/) {
  if (clock_state.loaded) pt_compute_tick_length();
}

void music_mix_at(uint8_t* stream, int len, int32_t now_ms) {
  if (pt_driver() == nullptr || !clock_state.loaded) return;
  clock_state.mix_call_ticks = now_ms;
  const int n = len / MUSIC_FRAME_BYTES;
  if (n <= 0) return;
  int done = 0;
  while (done < n) {
    const PtPlayer& p = pt_player();
    // Widened only so that long fast-forward requests cannot overflow; every 32-bit result
    // is the same. The division truncates toward zero, as the stamps always have.
    const int64_t ahead_ms = (int64_t(n + done) * 1000 - LATENCY_FRAMES * 1000) / MUSIC_RATE;
    // The stamp names the row being played. Order and row themselves already point past a
    // row whose jump or break ran (row 63 of its order), which would mark that order's
    // remaining rows as heard while the breaking row still plays.
    record_row_time(p.started_order, p.started_row,
                    int32_t(uint32_t(clock_state.mix_call_ticks) + uint32_t(ahead_ms)));
    if (clock_state.tick_frames_left <= 0) {
      pt_tick();
      pt_compute_tick_length();
      clock_state.tick_frames_left = p.samples_per_tick;
      report_row_start();
      // A tick never lasts less than a frame, so the loop always moves on.
      if (clock_state.tick_frames_left <= 0) clock_state.tick_frames_left = n - done;
    }
    const int k = std::min(n - done, clock_state.tick_frames_left);
    pt_mix(stream != nullptr ? reinterpret_cast<int16_t*>(stream + std::size_t(done) * MUSIC_FRAME_BYTES)
                             : nullptr,
           k);
    done += k;
    clock_state.tick_frames_left -= k;
    clock_state.frames_mixed += k;
  }
}

void record_row_time(int32_t order, int32_t row, int32_t t) {
  if (uint32_t(order) > uint32_t(LAST_STAMPED_ORDER) || row < 0 || row > PT_ROWS - 1) return;
  const int32_t idx = order * PT_ROWS + row;
  if (idx < clock_state.row_time_fill) return;
  for (int32_t k = clock_state.row_time_fill; k <= idx; ++k) {
    int32_t& entry = clock_state.row_times[std::size_t(k)];
    if (entry == ROW_TIME_UNSET) entry = t;
  }
  clock_state.row_time_fill = idx + 1;
}

void music_start_silent(uint32_t now_ms, int frames) {
  silent_device = SilentDevice{};
  silent_device.active = frames > 0;
  silent_device.start_ms = now_ms;
  silent_device.frames = frames;
  silent_device.buffer.assign(std::size_t(std::max(frames, 0)) * MUSIC_FRAME_BYTES, 0);
}

bool music_silent() { return silent_device.active; }

namespace {

// The two readings of the frame side; the caller holds the audio lock.
int32_t sync_locked(int32_t now) {
  if (silent_device.active) silent_device.pump(uint32_t(now));
  ClockState& c = clock_state;
  // Only stamped entries are passed: an unset one (9999999) would otherwise be passed after
  // 2.8 hours of running.
  while (c.row_time_cursor + 1 < c.row_time_fill &&
         now > c.row_times[std::size_t(c.row_time_cursor + 1)]) {
    c.row_time_cursor += 1;
  }
  c.position = c.row_time_cursor < 0 ? 0 : (c.row_time_cursor % PT_ROWS) + (c.row_time_cursor / PT_ROWS) * 100;
  return c.position;
}

int32_t row_time_locked(int32_t position) {
  const int32_t idx = (position % 100) + (position / 100) * PT_ROWS;
  if (idx < 0 || idx >= ROW_TIME_COUNT) return ROW_TIME_UNSET;
  return clock_state.row_times[std::size_t(idx)];
}

}  // namespace

int32_t music_frame_sync(common::Clock& clock) {
  common::AudioLock lock(clock);
  return sync_locked(int32_t(clock.ticks_ms()));
}

int32_t music_frame_sync(common::Clock& clock, std::span<const int32_t> positions, std::span<int32_t> heard_ms) {
  assert(positions.size() == heard_ms.size());
  common::AudioLock lock(clock);
  const int32_t position = sync_locked(int32_t(clock.ticks_ms()));
  for (std::size_t i = 0; i < positions.size(); ++i) heard_ms[i] = row_time_locked(positions[i]);
  return position;
}

int32_t song_position() { return clock_state.position; }

int32_t row_start_time(common::Clock& clock, int32_t position) {
  common::AudioLock lock(clock);
  return row_time_locked(position);
}

const char* music_error() { return pt_module().error; }

void music_set_row_observer(RowObserver observer, void* context) {
  clock_state.observer = observer;
  clock_state.observer_context = context;
}

int64_t music_frames_mixed() { return clock_state.frames_mixed; }

void music_reset_state() {
  pt_bind_driver(nullptr);
  pt_mixer_reset();
  pt_loader_reset();
  pt_replayer_reset();
  clock_state = ClockState{};
  silent_device = SilentDevice{};
}

}  // namespace music
