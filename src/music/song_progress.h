// Where a song stops making progress, watched row start by row start: the one rule the
// capture's stall check and modrender's first pass share. No SDL here.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "music/music.h"

namespace music {

enum class SongEnd {
  none,
  revisit,   // a row start that was met before in the same state: the song repeats from here
  stalled,   // speed 0 once the row's first tick ran: the tick counter stops, the row is held
  too_long,  // the row budget ran out first: loops nested so deep that no wait sees their end
};

// What ends the watch.
enum class SongWatch {
  // Nothing: the rows played are noted (first_visit), no end is looked for.
  none,
  // The song's first pass: also a row reached by leaving a pattern for an order and row
  // already played, where a player's song ends and starts again (modrender's default length).
  first_pass,
  // Only what keeps the song from ever reaching a row it has not reached yet: a whole
  // position state met before, a held row, or the row budget (the capture, whose show must
  // reach its last position).
  reach,
};

// Each of a song's orders played this many times over: as often as the longest pattern loop
// (E6F) plays the rows inside it. A song still going after that many rows has loops nested so
// deep (a loop on each of eight channels makes 16^8 passes) that its end is out of reach.
inline constexpr int64_t SONG_ROW_REPEATS = 16;

// The row budget of a song of `song_length` orders (1 to 128): at most 131072 row starts, so
// the watch's record of states stays a few megabytes.
constexpr int64_t song_row_budget(int song_length) { return int64_t(song_length) * 64 * SONG_ROW_REPEATS; }

// Feed it every row start in order. A revisit is a row start whose whole position state
// (order, row, pending break row, every channel's pattern-loop row and count) was met before:
// from there the same rows come again for ever, as in a pattern loop that never runs out.
// Under SongWatch::first_pass it is also a row reached by leaving a pattern for an order and
// row already played. The first end found is kept; later row starts change only first_visit.
class SongProgress {
 public:
  // `row_budget` > 0: the row start after that many ends the watch as too_long.
  explicit SongProgress(SongWatch watch = SongWatch::first_pass, int64_t row_budget = 0)
      : watch_(watch), row_budget_(row_budget) {}

  // What this row start ends, if anything (none once an end was found earlier).
  SongEnd observe(const RowStart& start);

  SongEnd end() const { return end_; }
  // The row start that ended it.
  const RowStart& end_row() const { return end_row_; }
  // Whether the row start last observed was the first at its order and row.
  bool first_visit() const { return first_visit_; }
  int64_t rows_observed() const { return rows_; }
  // "returns to a row already played", "stops the tick counter (speed 0 holds it for ever)" or
  // "is still inside loops after N rows, more than 16 times its orders' rows: they nest too
  // deep to end".
  std::string describe() const;

 private:
  using State = std::array<uint8_t, 3 + 2 * PT_MAX_CHANNELS>;  // order, row, break row, loops

  SongWatch watch_;
  int64_t row_budget_;
  int64_t rows_ = 0;
  std::array<bool, ROW_TIME_COUNT> played_{};
  std::set<State> states_;
  SongEnd end_ = SongEnd::none;
  RowStart end_row_{};
  bool first_visit_ = false;
};

}  // namespace music
