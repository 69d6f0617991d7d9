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
inline constexpr int32_t LAST_STAMPED_ORDER = 128;

// A silent device's buffer this late was not missed by a slow frame but by a stopped process.
inline constexpr int32_t SILENT_STALL_MS = 1000;

uint32_t silent_due_ms(const SilentDevice& d, int64_t k) { return d.start_ms + uint32_t(d.schedule.due_ms(uint64_t(k))); }

// Every buffer of the silent device due by `now_ms`, in order, each with the time it was due.
// After a stall the device starts afresh from now instead of making up for it.
void pump_silent(Music& music, uint32_t now_ms) {
  SilentDevice& d = music.silent;
  if (int32_t(now_ms - silent_due_ms(d, d.next)) > SILENT_STALL_MS) {
    d.start_ms = now_ms;
    d.next = 0;
  }
  while (int32_t(now_ms - silent_due_ms(d, d.next)) >= 0) {
    std::fill(d.buffer.begin(), d.buffer.end(), uint8_t(0));
    music_mix_at(music, d.buffer.data(), int(d.buffer.size()), int32_t(silent_due_ms(d, d.next)));
    if (d.sink != nullptr) d.sink(d.buffer.data(), int(d.buffer.size()), d.sink_context);
    ++d.next;
  }
}

void report_row_start(const Music& music) {
  const PtPlayer& p = music.player;
  const RowClock& c = music.clock;
  if (c.observer == nullptr || !p.row_started) return;
  RowStart start{p.started_order, p.started_row, music.module.order_table[std::size_t(p.started_order)],
                 c.frames_mixed, p.speed, p.tempo, p.order_advanced, p.break_row, {}, {}};
  for (std::size_t i = 0; i < p.chan.size(); ++i) {
    // Rows are 0..63 and counts 0..15: a byte holds either.
    start.loop_row[i] = uint8_t(p.chan[i].loop_row);
    start.loop_count[i] = uint8_t(p.chan[i].loop_count);
  }
  c.observer(start, c.observer_context);
}

}  // namespace

void reset_row_times(RowClock& clock) {
  clock.row_times.fill(ROW_TIME_UNSET);
  clock.row_time_fill = 0;
  clock.row_time_cursor = -1;
}

void music_init_core(Music& music, int rate) {
  music.clock.rate = rate;
  if (const PtDriverBinding& d = music.driver) {
    d.init(rate);
    d.set_master_volume(START_MASTER_VOLUME);
  }
  reset_row_times(music.clock);
  music.clock.frames_mixed = 0;
}

int music_open_virtual(Music& music, int rate) {
  music.driver = pt_mixer_binding(music.mixer);
  music_init_core(music, rate);
  return 1;
}

int music_load(Music& music, const uint8_t* image, std::size_t size, common::Rng& rng) {
  RowClock& c = music.clock;
  pt_set_song_position(music.player, 0, 0);
  // A second load must not leave voices or sample records pointing into the first image.
  if (music.driver) music.driver.init(c.rate);
  music.image.assign(image, image + size);
  c.loaded = pt_takemod(music.module, music.driver, music.image.data(), music.image.size()) == 1;
  if (!c.loaded) return 0;
  pt_reset(music.player, rng);
  // The new song's first tick comes with the next frame, and its frames count from there.
  c.tick_frames_left = 0;
  c.frames_mixed = 0;
  return 1;
}

int music_load(Music& music, const uint8_t* image, std::size_t size) {
  common::Rng rng = common::rng_seeded(1);
  return music_load(music, image, size, rng);
}

const char* music_check_module(const uint8_t* image, std::size_t size) {
  // The loader rewrites patterns in place and registers samples with a bound driver: a copy
  // and no driver keep both the caller's image and the mixer untouched.
  std::vector<uint8_t> copy(image, image + size);
  PtModule scratch;
  // The error text is static, so it outlives the scratch module and its pointers into the copy.
  return pt_takemod(scratch, PtDriverBinding{}, copy.data(), copy.size()) == 1 ? nullptr : scratch.error;
}

void music_start_core(Music& music) {
  if (music.clock.loaded) pt_compute_tick_length(music.player);
}

int music_start_alone(Music& music, int rate, const uint8_t* image, std::size_t size) {
  music_open_virtual(music, rate);
  const int loaded = music_load(music, image, size);
  music_start_core(music);
  return loaded;
}

void music_mix_at(Music& music, uint8_t* stream, int len, int32_t now_ms) {
  RowClock& c = music.clock;
  if (!music.driver || !c.loaded) return;
  c.mix_call_ticks = now_ms;
  const int n = len / MUSIC_FRAME_BYTES;
  if (n <= 0) return;
  int done = 0;
  while (done < n) {
    const PtPlayer& p = music.player;
    // Widened only so that long fast-forward requests cannot overflow; every 32-bit result
    // is the same. The division truncates toward zero, as the stamps always have.
    const int64_t ahead_ms = (int64_t(n + done) * 1000 - int64_t{STAMP_LATENCY_FRAMES} * 1000) / MUSIC_RATE;
    // The stamp names the row being played. Order and row themselves already point past a
    // row whose jump or break ran (row 63 of its order), which would mark that order's
    // remaining rows as heard while the breaking row still plays.
    record_row_time(c, p.started_order, p.started_row, int32_t(uint32_t(c.mix_call_ticks) + uint32_t(ahead_ms)));
    if (c.tick_frames_left <= 0) {
      pt_tick(music.player, music.module, music.driver);
      pt_compute_tick_length(music.player);
      c.tick_frames_left = p.samples_per_tick;
      report_row_start(music);
      // A tick never lasts less than a frame, so the loop always moves on.
      if (c.tick_frames_left <= 0) c.tick_frames_left = n - done;
    }
    const int k = std::min<int32_t>(n - done, c.tick_frames_left);
    pt_mix(music.mixer,
           stream != nullptr ? reinterpret_cast<int16_t*>(stream + std::size_t(done) * MUSIC_FRAME_BYTES) : nullptr,
           k);
    done += k;
    c.tick_frames_left -= k;
    c.frames_mixed += k;
  }
}

void record_row_time(RowClock& clock, int32_t order, int32_t row, int32_t t) {
  if (uint32_t(order) > uint32_t(LAST_STAMPED_ORDER) || row < 0 || row > PT_ROWS - 1) return;
  const int32_t idx = row_index(order, row);
  if (idx < clock.row_time_fill) return;
  for (int32_t k = clock.row_time_fill; k <= idx; ++k) {
    int32_t& entry = clock.row_times[std::size_t(k)];
    if (entry == ROW_TIME_UNSET) entry = t;
  }
  clock.row_time_fill = idx + 1;
}

void music_start_silent(Music& music, uint32_t now_ms, int frames, BufferSink sink, void* context) {
  SilentDevice& d = music.silent;
  d = SilentDevice{};
  d.sink = sink;
  d.sink_context = context;
  d.active = frames > 0;
  d.start_ms = now_ms;
  d.schedule = BufferSchedule{frames, MUSIC_RATE};
  d.buffer.assign(std::size_t(std::max(frames, 0)) * MUSIC_FRAME_BYTES, 0);
}

bool music_silent(const Music& music) { return music.silent.active; }

namespace {

// The two readings of the frame side; the caller holds the audio lock.
int32_t sync_locked(Music& music, int32_t now) {
  if (music.silent.active) pump_silent(music, uint32_t(now));
  RowClock& c = music.clock;
  // Only stamped entries are passed: an unset one (9999999) would otherwise be passed after
  // 2.8 hours of running.
  while (c.row_time_cursor + 1 < c.row_time_fill &&
         now > c.row_times[std::size_t(c.row_time_cursor + 1)]) {
    c.row_time_cursor += 1;
  }
  c.position = c.row_time_cursor < 0 ? 0 : position_of_row_index(c.row_time_cursor);
  return c.position;
}

int32_t row_time_locked(const RowClock& clock, int32_t position) {
  const int32_t idx = row_index_of_position(position);
  if (idx < 0 || idx >= ROW_TIME_COUNT) return ROW_TIME_UNSET;
  return clock.row_times[std::size_t(idx)];
}

}  // namespace

int32_t music_frame_sync(Music& music, common::Clock& clock) {
  common::AudioLock lock(clock);
  return sync_locked(music, int32_t(clock.ticks_ms()));
}

int32_t music_frame_sync(Music& music, common::Clock& clock, std::span<const int32_t> positions,
                         std::span<int32_t> heard_ms) {
  assert(positions.size() == heard_ms.size());
  common::AudioLock lock(clock);
  const int32_t position = sync_locked(music, int32_t(clock.ticks_ms()));
  for (std::size_t i = 0; i < positions.size(); ++i) heard_ms[i] = row_time_locked(music.clock, positions[i]);
  return position;
}

int32_t song_position(const Music& music) { return music.clock.position; }

int32_t row_start_time(Music& music, common::Clock& clock, int32_t position) {
  common::AudioLock lock(clock);
  return row_time_locked(music.clock, position);
}

const char* music_error(const Music& music) { return music.module.error; }

void music_set_row_observer(Music& music, RowObserver observer, void* context) {
  music.clock.observer = observer;
  music.clock.observer_context = context;
}

int64_t music_frames_mixed(const Music& music) { return music.clock.frames_mixed; }

}  // namespace music
