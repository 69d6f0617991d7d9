// Deterministic randomness for the picture generators: integer hashes of (x, y, seed) and
// smooth value noise that can repeat with a given period, so that tiles and wrapping
// pictures stay seamless. The same inputs give the same numbers on every machine.
#pragma once

#include <cstdint>

namespace assets {

// A well-mixed 32-bit hash of three integers.
constexpr uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// Uniform in [0, 1).
constexpr float hash_unit(int x, int y, uint32_t seed) {
  return float(hash3(uint32_t(x), uint32_t(y), seed) >> 8) * (1.0f / 16777216.0f);
}

// Smooth noise in [0, 1) with lattice spacing `cell` pixels. With period_x (or period_y) > 0
// the lattice repeats every that many cells, so the noise repeats every cell * period pixels.
float value_noise(float x, float y, float cell, uint32_t seed, int period_x = 0, int period_y = 0);

// Sum of `octaves` value noises, each at half the cell of the last, normalised to [0, 1).
float fractal_noise(float x, float y, float cell, int octaves, uint32_t seed, int period_x = 0,
                    int period_y = 0);

// A small sequential generator for placing things (window lights, names, sparks of dust).
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed) {}
  uint32_t next() { return hash3(counter_++, 0x5EED, state_); }
  // Uniform integer in lo..hi inclusive.
  int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
  float unit() { return float(next() >> 8) * (1.0f / 16777216.0f); }

 private:
  uint32_t state_;
  uint32_t counter_ = 0;
};

}  // namespace assets
