// What one frame is drawn from: the song position being heard, the frame's tick count and
// the times at which the rows the scenes time themselves by were heard. The frame loop takes
// them once a frame: the position and the heard rows in the music sync's one hold of the
// audio lock, the tick count right after it. The scenes and overlays below it never ask the
// music or the clock again. No SDL here.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/song_positions.h"

namespace runtime {

struct FrameInputs {
  int32_t position = -1;       // order * 100 + row; compared unsigned, -1 before any is heard
  int32_t frame_ticks_ms = 0;  // the frame's tick count
  // The time each row of heard_positions was first heard, in the same order;
  // music::ROW_TIME_UNSET (9999999) for a row not heard yet.
  std::array<int32_t, HEARD_ROW_COUNT> heard_ms{};

  int32_t heard(HeardRow row) const { return heard_ms[std::size_t(row)]; }
};

}  // namespace runtime
