// How often the programs present a frame where nothing else paces them.
#pragma once

#include <cstdint>

namespace runtime {

// Presentation never outpaces a display: a frame is shown at least this long (a 60 Hz
// display's frame, rounded down to the millisecond timer). Where the display's vertical
// sync paces the flips this never waits.
inline constexpr uint32_t MIN_PRESENT_INTERVAL_MS = 16;

// Milliseconds to wait before presenting at `now_ms`, the last frame having been presented
// at `last_ms`. A late frame waits for nothing and owes nothing to the next.
uint32_t present_wait_ms(uint32_t last_ms, uint32_t now_ms);

}  // namespace runtime
