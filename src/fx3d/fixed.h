// Fixed-point formats of the object transform and the mesh renderer, and the integer edges
// they need. Header only; no floating point in the per-vertex work, no SDL here.
#pragma once

#include <cstdint>
#include <limits>

namespace fx3d {

inline constexpr int32_t FP12_ONE = 4096;   // matrices: 4.12
inline constexpr int32_t FP16_ONE = 65536;  // mesh coordinates, edge positions: 16.16

// Divides, so it truncates toward zero: products -1..-4095 give 0, which a shift would not.
// Widened to 64 bits only to avoid signed overflow; every in-range result is unchanged.
constexpr int32_t fp12_mul(int32_t a, int32_t b) { return int32_t((int64_t{a} * b) / FP12_ONE); }

// The same quotient kept in 64 bits, for sums of several products that must not wrap
// before they are checked or saturated.
constexpr int64_t fp12_mul_wide(int32_t a, int32_t b) { return (int64_t{a} * b) / FP12_ONE; }

// Clamps a 64-bit result into 32 bits. Only reached by values no show frame produces (huge
// translations, wild mesh words); keeps them huge instead of flipping sign.
constexpr int32_t saturate_i32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

// Float to integer by truncation toward zero, like a C cast, but saturating: a cast of a
// value outside the 32-bit range (or of NaN) is undefined, and an animated translation or a
// huge angle must not get there. NaN gives 0.
constexpr int32_t float_to_i32_trunc(float v) {
  // 2^31 is exact in float; every float below it in magnitude converts.
  constexpr float limit = 2147483648.0f;
  if (!(v == v)) return 0;
  if (v >= limit) return std::numeric_limits<int32_t>::max();
  if (v < -limit) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

static_assert(fp12_mul(-1, 1) == 0 && fp12_mul(-1, 4095) == 0 && fp12_mul(-1, 4096) == -1);
static_assert(fp12_mul(4096, 4096) == 4096 && fp12_mul(-2, 4095) == -1);
static_assert(float_to_i32_trunc(-1228.8f) == -1228 && float_to_i32_trunc(1e10f) == 2147483647);
static_assert(float_to_i32_trunc(-2147483648.0f) == -2147483647 - 1);

}  // namespace fx3d
