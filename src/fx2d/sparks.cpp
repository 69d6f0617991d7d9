// Fade and sparks. Integer arithmetic only; every right shift here is arithmetic (floor), so
// negative velocities never decay to 0: with a turn they settle at a few dozen 1/1024 pixel,
// and a spark left alone for a thousand calls or more can creep past the left or top edge.
#include "fx2d/sparks.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "common/block_copy.h"
#include "common/rng.h"

namespace fx2d {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_WIDTH;

constexpr int32_t FP10_ONE = 1024;
constexpr int32_t DAMPING = 1010;           // per call, out of 1024
constexpr int32_t SPAWN_X = 75 * FP10_ONE;  // column 75.0
constexpr int32_t SPAWN_Y = 150 * FP10_ONE;
// Drawn only while the plus stays inside the frame: columns 0..318, rows 1..238.
constexpr int32_t DRAW_MAX_X = (FRAME_WIDTH - 1) * FP10_ONE - 1;   // 326655
constexpr int32_t DRAW_MIN_Y = 1 * FP10_ONE;
constexpr int32_t DRAW_END_Y = (FRAME_HEIGHT - 1) * FP10_ONE;      // 244736

constexpr uint16_t RED_MASK = 0xF800;
constexpr uint16_t GREEN_MASK = 0x07C0;  // upper five green bits; bit 5 is the opacity bit
constexpr uint16_t BLUE_MASK = 0x001F;

// One step per channel toward g, only upward. A step is taken only while its field is below
// g's, so it never carries into the next field and the three tests are independent: the
// branch-free sum equals testing green and blue after the red step. Equal pixels come out
// unchanged, which lets the row loop run without the equality test and vectorise.
constexpr uint16_t fade_pixel(uint16_t w, uint16_t g) {
  const uint16_t red_step = (w & RED_MASK) < (g & RED_MASK) ? 0x0800 : 0;
  const uint16_t green_step = (w & GREEN_MASK) < (g & GREEN_MASK) ? 0x0040 : 0;
  const uint16_t blue_step = (w & BLUE_MASK) < (g & BLUE_MASK) ? 0x0001 : 0;
  return uint16_t(w + red_step + green_step + blue_step);
}

#if defined(__SSE2__) || defined(__ARM_NEON)
// Fades one row's columns FADE_LEFT_COLUMN..319.
void fade_row(uint16_t* row, const uint16_t* goal) {
  for (int32_t x = FADE_LEFT_COLUMN; x < FRAME_WIDTH; ++x) row[x] = fade_pixel(row[x], goal[x]);
}
#else
// Without a vector unit two pixels are faded at once in a 32-bit word. Each field gets a free
// guard bit above it: blue (bits 0-4) and the compared green bits (6-10) with red masked out
// have bits 5 and 11 free; red is taken one bit lower, with bit 15 free. (field + guard) minus
// the goal's field keeps the guard set exactly when the field is not below the goal's, and
// never borrows from the next field; the cleared guards, shifted down, are the steps.
using PixelPair [[gnu::may_alias]] = uint32_t;
constexpr uint32_t BLUE_GREEN_FIELDS = 0x07DF07DFu;
constexpr uint32_t BLUE_GREEN_GUARDS = 0x08200820u;
constexpr uint32_t RED_FIELDS_LOWERED = 0x7C007C00u;
constexpr uint32_t RED_GUARDS = 0x80008000u;
static_assert(std::endian::native == std::endian::little, "the first pixel in the low half");

constexpr uint32_t fade_pair(uint32_t w, uint32_t g) {
  const uint32_t blue_green = ((w & BLUE_GREEN_FIELDS) | BLUE_GREEN_GUARDS) - (g & BLUE_GREEN_FIELDS);
  const uint32_t red = (((w >> 1) & RED_FIELDS_LOWERED) | RED_GUARDS) - ((g >> 1) & RED_FIELDS_LOWERED);
  return w + ((BLUE_GREEN_GUARDS & ~blue_green) >> 5) + ((RED_GUARDS & ~red) >> 4);
}

// Every pair of values of each field, with the other fields and the other pixel at their
// extremes: the fields do not interact, so this covers fade_pixel's whole behaviour.
constexpr bool fade_pair_matches_pixels() {
  constexpr uint16_t fields[3][2] = {{RED_MASK, 11}, {GREEN_MASK, 6}, {BLUE_MASK, 0}};
  for (const auto& f : fields) {
    for (uint32_t a = 0; a < 32; ++a) {
      for (uint32_t b = 0; b < 32; ++b) {
        for (uint16_t rest : {uint16_t(0), uint16_t(0xFFFF)}) {
          const uint16_t w = uint16_t((rest & ~f[0]) | (a << f[1]));
          const uint16_t g = uint16_t((uint16_t(~rest) & ~f[0]) | (b << f[1]));
          const uint32_t pair = fade_pair(uint32_t(w) | uint32_t(g) << 16, uint32_t(g) | uint32_t(w) << 16);
          if ((pair & 0xFFFF) != fade_pixel(w, g) || (pair >> 16) != fade_pixel(g, w)) return false;
        }
      }
    }
  }
  return true;
}
static_assert(fade_pair_matches_pixels());

void fade_row(uint16_t* row, const uint16_t* goal) {
  static_assert(FADE_LEFT_COLUMN % 2 == 0 && FRAME_WIDTH % 2 == 0, "whole pairs on every row");
  auto* pairs = reinterpret_cast<PixelPair*>(row + FADE_LEFT_COLUMN);
  const auto* goal_pairs = reinterpret_cast<const PixelPair*>(goal + FADE_LEFT_COLUMN);
  for (int32_t x = 0; x < (FRAME_WIDTH - FADE_LEFT_COLUMN) / 2; ++x) pairs[x] = fade_pair(pairs[x], goal_pairs[x]);
}
#endif  // vector hosts

// Fades every row; with `shown`, copies each row there as soon as it is faded. The row's lines
// are then still in the data cache (the fade has just read and written them), so the copy
// reads no memory for them; copying the whole frame afterwards would read all of it back.
void fade(common::FrameBuffer work, const uint16_t* target, uint16_t* shown) {
  for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
    uint16_t* row = work.data() + y * FRAME_WIDTH;
    fade_row(row, target + y * FRAME_WIDTH);
    if (shown != nullptr) common::block_copy(shown + y * FRAME_WIDTH, row, FRAME_WIDTH * sizeof(uint16_t));
  }
}

}  // namespace

void plus_blend(common::FrameBuffer frame, int32_t index, uint16_t colour) {
  assert(index >= FRAME_WIDTH && index < FRAME_WIDTH * (FRAME_HEIGHT - 1));
  const uint16_t half = common::rgb565_halve(colour);
  frame[index] = colour;
  for (int32_t n : {index + 1, index - 1, index - FRAME_WIDTH, index + FRAME_WIDTH}) {
    frame[n] = uint16_t(half + common::rgb565_halve(frame[n]));
  }
}

Spark spark_spawn(common::Rng& rng) {
  Spark s{};
  s.x = SPAWN_X;
  s.y = (common::rng_next(rng) % 30) * FP10_ONE + SPAWN_Y;
  s.vx = (common::rng_next(rng) % 5100) / 4 + 2400;
  s.vy = -600 - (common::rng_next(rng) % 5100) / 8;
  s.turn_left = common::rng_next(rng) % 2;
  s.turn = (common::rng_next(rng) % 10240) / 40 + 10;
  return s;
}

void spark_move(Spark& s) {
  const int32_t vx1 = (DAMPING * s.vx) >> 10;
  const int32_t vy1 = (DAMPING * s.vy) >> 10;
  s.x += s.vx;
  s.y += s.vy;
  const int32_t a = (s.turn * 90) >> 10;
  // The factor is negated before the product is shifted: (-a * v) >> 10 and -((a * v) >> 10)
  // differ by one whenever the product is not a multiple of 1024.
  if (s.turn_left != 0) {
    s.vx = vx1 + ((a * vy1) >> 10);
    s.vy = vy1 + (((-a) * vx1) >> 10);
  } else {
    s.vx = vx1 + (((-a) * vy1) >> 10);
    s.vy = vy1 + ((a * vx1) >> 10);
  }
}

namespace {

// fade_and_sparks, with `shown` (or nullptr) equal to `work` afterwards. Every plus is drawn
// into both in the same order: each blend reads only the buffer it writes, so two equal
// buffers stay equal.
void fade_and_sparks_into(SparkField& field, common::FrameBuffer work, const uint16_t* target, int32_t count,
                          int32_t mode, common::Rng& rng, uint16_t* shown) {
  assert(target != nullptr);
  assert(count <= SPARK_COUNT);
  if (mode != SPARKS_MODE_NO_FADE) {
    fade(work, target, shown);
  } else if (shown != nullptr) {
    common::block_copy(shown, work.data(), common::FRAME_BYTES);
  }

  if (field.spawn_pending != 0 || mode == SPARKS_MODE_RESPAWN) {
    for (Spark& s : field.sparks) s = spark_spawn(rng);
    field.spawn_pending = 0;
  }

  // Protects the spark array from a count above its size.
  const int32_t moving = std::min(count, SPARK_COUNT);
  for (int32_t k = 0; k < moving; ++k) {
    Spark& s = field.sparks[k];
    spark_move(s);
    // A spark left of column 0 is not drawn: its index would wrap into the row above, and
    // near the top of the frame its plus would reach outside the buffer.
    if (s.x >= 0 && s.x <= DRAW_MAX_X && s.y >= DRAW_MIN_Y && s.y < DRAW_END_Y) {
      const int32_t index = (s.y >> 10) * FRAME_WIDTH + (s.x >> 10);
      plus_blend(work, index, 0);
      if (shown != nullptr) plus_blend(common::as_frame(shown), index, 0);
    }
  }
}

}  // namespace

void fade_and_sparks(SparkField& field, common::FrameBuffer work, const uint16_t* target, int32_t count,
                     int32_t mode, common::Rng& rng) {
  fade_and_sparks_into(field, work, target, count, mode, rng, nullptr);
}

void fade_and_sparks(SparkField& field, common::FrameBuffer work, const uint16_t* target, int32_t count,
                     int32_t mode, common::Rng& rng, common::FrameBuffer shown) {
  assert(shown.data() + common::FRAME_PIXELS <= work.data() || work.data() + common::FRAME_PIXELS <= shown.data());
  fade_and_sparks_into(field, work, target, count, mode, rng, shown.data());
}

}  // namespace fx2d
