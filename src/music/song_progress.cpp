// The song-progress watch (see song_progress.h).
#include "music/song_progress.h"

namespace music {

SongEnd SongProgress::observe(const RowStart& start) {
  if (end_ != SongEnd::none) return SongEnd::none;
  // Orders are below 128 and rows below 64: a byte each; anything else is no row of a song.
  if (start.order < 0 || start.order >= PT_ORDERS || start.row < 0 || start.row >= PT_ROWS) return SongEnd::none;
  const std::size_t index = std::size_t(row_index(start.order, start.row));
  State state{};
  state[0] = uint8_t(start.order);
  state[1] = uint8_t(start.row);
  state[2] = uint8_t(start.break_row);
  for (std::size_t i = 0; i < start.loop_row.size(); ++i) {
    state[3 + 2 * i] = start.loop_row[i];
    state[4 + 2 * i] = start.loop_count[i];
  }
  const bool new_state = states_.insert(state).second;
  if ((played_[index] && start.order_advanced) || !new_state) {
    end_ = SongEnd::revisit;
  } else {
    played_[index] = true;
    if (start.speed == 0) end_ = SongEnd::stalled;
  }
  if (end_ != SongEnd::none) end_row_ = start;
  return end_;
}

const char* SongProgress::describe(SongEnd end) {
  switch (end) {
    case SongEnd::revisit: return "returns to a row already played";
    case SongEnd::stalled: return "stops the tick counter (speed 0 holds it for ever)";
    case SongEnd::none: break;
  }
  return "goes on";
}

}  // namespace music
