// The song positions the show is tied to, in one place: the rows whose heard time drives an
// effect, the rows at which a scene changes what it does, and the last position drawn. Where
// each scene starts is its row of the scene table (runtime/scenes/scenes.h). A position is
// order * 100 + row (row 0..63) and is always compared as an unsigned number, so -1
// ("nothing heard yet") lies above every one of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace runtime {

// The rows whose heard time a scene reads, and which they are. The index is the row's place
// in FrameInputs::heard_ms.
enum HeardRow : int {
  HEARD_PAINT_TINT,    // the painting's palettes start to wave
  HEARD_OBJECT_RISE,   // the object rises into view
  HEARD_BOUNCE,        // it bounces
  HEARD_NOISE_SLIDE,   // it flies at the viewer and the white noise slides in
  HEARD_LAST_IMAGE,    // the last picture pulses in dots
  HEARD_ROW_COUNT,
};
inline constexpr std::array<int32_t, HEARD_ROW_COUNT> heard_positions = {832, 1000, 1100, 1148, 1340};

// The object scene's stretches: it rises up to and including OBJECT_RISES_UNTIL, holds still
// (a calmer pulse of its dots) up to OBJECT_STILL_UNTIL, bounces up to OBJECT_BOUNCES_UNTIL,
// and from the next row, heard_positions[HEARD_NOISE_SLIDE], flies at the viewer.
inline constexpr int32_t OBJECT_RISES_UNTIL = 1031;
inline constexpr int32_t OBJECT_STILL_UNTIL = 1099;
inline constexpr int32_t OBJECT_BOUNCES_UNTIL = 1147;
static_assert(OBJECT_STILL_UNTIL + 1 == heard_positions[HEARD_BOUNCE]);
static_assert(OBJECT_BOUNCES_UNTIL + 1 == heard_positions[HEARD_NOISE_SLIDE]);

// The last song position that is drawn normally; the first frame above it is the last.
inline constexpr int32_t LAST_POSITION = 1362;

}  // namespace runtime
