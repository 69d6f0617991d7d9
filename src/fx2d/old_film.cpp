// The old-film pass. Pure function of the frame time; no state, no SDL.
#include "fx2d/old_film.h"

#include <cmath>

namespace fx2d {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_WIDTH;

// The blotch's top-left offset stays below 236 rows, so its 4 rows fit in the frame.
inline constexpr int64_t BLOTCH_OFFSET_RANGE = int64_t{FRAME_HEIGHT - 4} * FRAME_WIDTH;  // 75,520
static_assert(BLOTCH_OFFSET_RANGE == 75520);
inline constexpr int BLOTCH_SIDE = 4;

// Up to here 13 * t * t + 1000 is exact as a double (below 2^53).
inline constexpr int64_t BLOTCH_EXACT_SQUARE_MAX = int64_t{1} << 48;

// Remainder in 0 .. m - 1 whatever the sign of v.
constexpr int64_t floor_mod(int64_t v, int64_t m) {
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}

void halve(common::FrameBuffer frame, int64_t offset) {
  frame[std::size_t(offset)] = common::rgb565_halve(frame[std::size_t(offset)]);
}

// One second in four (t / 50 mod 4 = 3), except when t is a multiple of 4.
void draw_scratch(common::FrameBuffer frame, int32_t t) {
  if ((t / 50) % 4 - 2 != 1 || t % 4 == 0) return;
  const float s = std::sin(0.05f * float(t)) * 320.0f;  // single precision, as the look was tuned
  const int32_t x = int32_t(320.0 + double(s));       // 0 .. 640, truncated
  const int64_t column = x % FRAME_WIDTH;
  for (int64_t row = 0; row < FRAME_HEIGHT; ++row) halve(frame, row * FRAME_WIDTH + column);
}

// t * t would overflow 32 bits after about 15 minutes; in 64 bits it is exact for any t.
void draw_dust(common::FrameBuffer frame, int32_t t) {
  const int64_t t64 = t;
  const int64_t specks = 10 + (t64 / 20) % 10;
  for (int64_t k = 0; k < specks; ++k) {
    const int64_t x = floor_mod(t64 * t64 + k * k + 19 * k, FRAME_WIDTH);
    const int64_t y = floor_mod(x + 17 * t64 + 10 * k, FRAME_HEIGHT);
    halve(frame, y * FRAME_WIDTH + x);
  }
}

// trunc(500 sin t + 13 t^2 + 1000) mod 75520. The sum is always positive (13 t^2 + 1000 >=
// 1000 > 500), so for the huge t where the term no longer fits a double exactly, adding its
// remainder plus one period instead gives the same remainder.
int64_t blotch_offset(int32_t t) {
  const int64_t t64 = t;
  double term;
  if (t64 * t64 <= BLOTCH_EXACT_SQUARE_MAX) {
    term = double(13 * t64 * t64 + 1000);
  } else {
    const int64_t tm = t64 % BLOTCH_OFFSET_RANGE;
    term = double((13 * tm * tm + 1000) % BLOTCH_OFFSET_RANGE + BLOTCH_OFFSET_RANGE);
  }
  return floor_mod(int64_t(500.0 * std::sin(double(t)) + term), BLOTCH_OFFSET_RANGE);
}

// Cells are linear offsets from p: a blotch at column 317..319 continues on the next row.
void draw_blotch(common::FrameBuffer frame, int32_t t) {
  const auto& pattern = blotch_patterns[t % 3 == 0 ? 1 : 0];
  const int64_t p = blotch_offset(t);
  for (int r = 0; r < BLOTCH_SIDE; ++r) {
    for (int j = 0; j < BLOTCH_SIDE; ++j) {
      if (pattern[std::size_t(r * BLOTCH_SIDE + j)] != 0) frame[std::size_t(p + r * FRAME_WIDTH + j)] = 0;
    }
  }
}

}  // namespace

void old_film(common::FrameBuffer frame, int32_t t20) {
  draw_scratch(frame, t20);
  draw_dust(frame, t20);
  draw_blotch(frame, t20);
}

}  // namespace fx2d
