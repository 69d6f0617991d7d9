// The one pseudo-random generator of the show. Everything random (picture grain, the
// replayer's random waveform, sparks, branches, overlay dissolves) draws from here, in the
// order the show runs, so a capture or a test can seed it and get the same bytes.
#pragma once

#include <cstdint>

namespace common {

inline constexpr int32_t RNG_MAX = 0x7FFFFFFF;

// Next number in 0..RNG_MAX, like rand(). Not thread-safe: the audio thread draws only
// under the audio lock (the replayer's reset), everyone else on the main thread.
int32_t rng_next();

// Restarts the sequence. The program starts as if seeded with 1.
void rng_seed(uint32_t seed);

}  // namespace common
