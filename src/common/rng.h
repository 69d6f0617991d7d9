// The show's pseudo-random generator, as a value its owner holds. Everything random (picture
// grain, the replayer's random waveform, sparks, branches, overlay dissolves) draws from the
// generator it is handed, so a run, a capture or a test that seeds its own gets the same bytes
// whatever else the process has drawn.
#pragma once

#include <cstdint>

namespace common {

inline constexpr int32_t RNG_MAX = 0x7FFFFFFF;

struct Rng {
  uint64_t s0 = 0;
  uint64_t s1 = 1;
};

// A generator at the start of the sequence of `seed`. The programs start from seed 1.
Rng rng_seeded(uint32_t seed);

// Next number in 0..RNG_MAX, like rand(): xorshift128+ folded to 31 bits. Not thread-safe: a
// generator the audio thread draws from (the replayer's reset) is drawn from only under the
// audio lock. Inline, so that a loop drawing per row keeps the state in registers.
inline int32_t rng_next(Rng& rng) {
  uint64_t x = rng.s0;
  const uint64_t y = rng.s1;
  rng.s0 = y;
  x ^= x << 23;
  rng.s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
  return int32_t((rng.s1 + y) >> 33);
}

}  // namespace common
