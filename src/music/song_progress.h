// Where a song stops making progress, watched row start by row start: the one rule the
// capture's stall check and modrender's first pass share. No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <set>

#include "music/music.h"

namespace music {

enum class SongEnd {
  none,
  revisit,  // a row start that was met before in the same state: the song repeats from here
  stalled,  // speed 0 once the row's first tick ran: the tick counter stops, the row is held
};

// Feed it every row start in order. A revisit is a row reached by leaving a pattern for an
// order and row already played (the song's end, where it starts again), or any row start
// whose whole position state (order, row, pending break row, every channel's pattern-loop
// row and count) was met before: from there the same rows come again for ever, as in a
// pattern loop that never runs out. The first end found is kept; later row starts change
// nothing.
class SongProgress {
 public:
  // What this row start ends, if anything (none once an end was found earlier).
  SongEnd observe(const RowStart& start);

  SongEnd end() const { return end_; }
  // The row start that ended it.
  const RowStart& end_row() const { return end_row_; }
  // "returns to a row already played" or "stops the tick counter (speed 0 holds it for ever)".
  static const char* describe(SongEnd end);

 private:
  using State = std::array<uint8_t, 3 + 2 * PT_MAX_CHANNELS>;  // order, row, break row, loops

  std::array<bool, ROW_TIME_COUNT> played_{};
  std::set<State> states_;
  SongEnd end_ = SongEnd::none;
  RowStart end_row_{};
};

}  // namespace music
