// Seeding the generator (rng_next is inline in rng.h). xorshift128+ folded to 31 bits: cheap,
// good enough for noise and dissolves, and the same sequence on every platform (unlike the C
// library's rand).
#include "common/rng.h"

namespace common {
namespace {

// splitmix64 spreads a small seed over the whole state so seeds 1, 2, 3 start far apart.
uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

Rng rng_seeded(uint32_t seed) {
  uint64_t x = seed;
  Rng s;
  s.s0 = splitmix64(x);
  s.s1 = splitmix64(x);
  if (s.s0 == 0 && s.s1 == 0) s.s1 = 1;
  return s;
}

}  // namespace common
