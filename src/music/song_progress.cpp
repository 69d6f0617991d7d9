// The song-progress watch (see song_progress.h).
#include "music/song_progress.h"

#include <string>

namespace music {

SongEnd SongProgress::observe(const RowStart& start) {
  first_visit_ = false;
  // Orders are below 128 and rows below 64: a byte each; anything else is no row of a song.
  if (start.order < 0 || start.order >= PT_ORDERS || start.row < 0 || start.row >= PT_ROWS) return SongEnd::none;
  const std::size_t index = std::size_t(row_index(start.order, start.row));
  const bool played = played_[index];
  played_[index] = true;
  first_visit_ = !played;
  if (end_ != SongEnd::none || watch_ == SongWatch::none) return SongEnd::none;
  ++rows_;
  State state{};
  state[0] = uint8_t(start.order);
  state[1] = uint8_t(start.row);
  state[2] = uint8_t(start.break_row);
  for (std::size_t i = 0; i < start.loop_row.size(); ++i) {
    state[3 + 2 * i] = start.loop_row[i];
    state[4 + 2 * i] = start.loop_count[i];
  }
  const bool new_state = states_.insert(state).second;
  if (!new_state || (watch_ == SongWatch::first_pass && played && start.order_advanced))
    end_ = SongEnd::revisit;
  else if (start.speed == 0)
    end_ = SongEnd::stalled;
  else if (row_budget_ > 0 && rows_ > row_budget_)
    end_ = SongEnd::too_long;
  if (end_ != SongEnd::none) {
    end_row_ = start;
    states_.clear();  // no longer needed: the end is kept
  }
  return end_;
}

std::string SongProgress::describe() const {
  switch (end_) {
    case SongEnd::revisit: return "returns to a row already played";
    case SongEnd::stalled: return "stops the tick counter (speed 0 holds it for ever)";
    case SongEnd::too_long:
      return "is still inside loops after " + std::to_string(row_budget_) + " rows, " +
             std::to_string(SONG_ROW_REPEATS) + " times its orders' rows: they nest too deep to end";
    case SongEnd::none: break;
  }
  return "goes on";
}

}  // namespace music
