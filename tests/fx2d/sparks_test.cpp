#include "fx2d/sparks.h"

#include <gtest/gtest.h>

#include "fx2d/guarded_frame.h"

#include <algorithm>
#include <vector>

#include "common/rng.h"

namespace {

using common::FRAME_HEIGHT;
using common::FRAME_PIXELS;
using common::FRAME_WIDTH;
using fx2d::Spark;

int32_t at(int32_t x, int32_t y) { return y * FRAME_WIDTH + x; }

using fx2d_test::GuardedFrame;

struct PlusCase {
  uint16_t background;
  uint16_t colour;
  uint16_t neighbour;
};
constexpr PlusCase plus_cases[] = {
    {0x0000, 0xFFFF, 0x7BEF},
    {0xFFFF, 0x0000, 0x7BEF},
    {0x001F, 0xF800, 0x780F},  // each field halved on its own, no carry
    {0x8410, 0x8410, 0x8410},
    {0x0821, 0x0821, 0x0000},  // the lowest bit of every field is lost on halving
};

TEST(PlusBlend, CentreTakesColourNeighboursMixHalfAndHalf) {
  for (const auto& c : plus_cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.background << " " << c.colour);
    for (int32_t index : {at(0, 1), at(160, 120), at(319, 238)}) {
      GuardedFrame g(c.background);
      auto frame = g.frame();
      fx2d::plus_blend(frame, index, c.colour);
      EXPECT_EQ(c.colour, frame[index]);
      for (int32_t n : {index - 1, index + 1, index - FRAME_WIDTH, index + FRAME_WIDTH}) EXPECT_EQ(c.neighbour, frame[n]);
      const auto changed = std::count_if(frame.begin(), frame.end(), [&](uint16_t v) { return v != c.background; });
      EXPECT_LE(changed, 5);
      EXPECT_TRUE(g.guards_intact());
    }
  }
}

// turn 10 gives no rotation, so these show the damping alone.
struct DampCase {
  int32_t v;
  int32_t damped;
};
constexpr DampCase damp_cases[] = {
    {0, 0}, {1, 0}, {-1, -1}, {73, 72}, {2400, 2367}, {3674, 3623}, {-600, -592}, {-1237, -1221}, {-2, -2},
};

TEST(SparkMove, DampsBothComponentsByShiftAndAdvancesByTheOldVelocity) {
  for (const auto& c : damp_cases) {
    SCOPED_TRACE(c.v);
    Spark s{5000, 7000, c.v, c.v, 10, 0};
    fx2d::spark_move(s);
    EXPECT_EQ(c.damped, s.vx);
    EXPECT_EQ(c.damped, s.vy);
    EXPECT_EQ(5000 + c.v, s.x);
    EXPECT_EQ(7000 + c.v, s.y);
  }
}

// vy 1039 damps to exactly 1024, so a left turn adds a (the turn factor) to a zero vx.
struct TurnCase {
  int32_t turn;
  int32_t a;
};
constexpr TurnCase turn_cases[] = {{10, 0}, {11, 0}, {12, 1}, {100, 8}, {265, 23}};

TEST(SparkMove, TurnFactorFromTurnRate) {
  for (const auto& c : turn_cases) {
    SCOPED_TRACE(c.turn);
    Spark s{0, 0, 0, 1039, c.turn, 1};
    fx2d::spark_move(s);
    EXPECT_EQ(c.a, s.vx);
    EXPECT_EQ(1024, s.vy);
  }
}

struct RotateCase {
  const char* name;
  Spark before;
  int32_t vx;
  int32_t vy;
};
const RotateCase rotate_cases[] = {
    // Damped to (2367, -592) and turned by 23/1024 radian either way.
    {"right, fast", {0, 0, 2400, -600, 265, 0}, 2380, -539},
    {"left, fast", {0, 0, 2400, -600, 265, 1}, 2353, -646},
    // The factor is negated before the shift: (-1 * 1) >> 10 is -1, where -((1 * 1) >> 10) is 0.
    {"left, tiny", {0, 0, 2, 0, 12, 1}, 1, -1},
    {"right, tiny", {0, 0, 0, 2, 12, 0}, -1, 1},
    {"at rest", {0, 0, 0, 0, 265, 1}, 0, 0},
};

TEST(SparkMove, RotatesTheDampedVelocity) {
  for (const auto& c : rotate_cases) {
    SCOPED_TRACE(c.name);
    Spark s = c.before;
    fx2d::spark_move(s);
    EXPECT_EQ(c.vx, s.vx);
    EXPECT_EQ(c.vy, s.vy);
  }
}

TEST(SparkSpawn, StaysInsideItsRangesAndDrawsFiveNumbers) {
  common::Rng rng = common::rng_seeded(11);
  std::vector<int32_t> rows(30, 0);
  int32_t left = 0;
  for (int k = 0; k < 3000; ++k) {
    const Spark s = fx2d::spark_spawn(rng);
    ASSERT_EQ(76800, s.x);
    ASSERT_EQ(0, s.y % 1024);
    ASSERT_GE(s.y >> 10, 150);
    ASSERT_LE(s.y >> 10, 179);
    ++rows[(s.y >> 10) - 150];
    ASSERT_GE(s.vx, 2400);
    ASSERT_LE(s.vx, 3674);
    ASSERT_GE(s.vy, -1237);
    ASSERT_LE(s.vy, -600);
    ASSERT_GE(s.turn, 10);
    ASSERT_LE(s.turn, 265);
    ASSERT_TRUE(s.turn_left == 0 || s.turn_left == 1);
    left += s.turn_left;
  }
  EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](int32_t n) { return n > 0; }));
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 3000);

  rng = common::rng_seeded(5);
  fx2d::spark_spawn(rng);
  const int32_t after_spawn = common::rng_next(rng);
  rng = common::rng_seeded(5);
  for (int k = 0; k < 5; ++k) common::rng_next(rng);
  EXPECT_EQ(common::rng_next(rng), after_spawn);
}

struct FadeCase {
  const char* name;
  uint16_t work;
  uint16_t target;
  uint16_t after;
};
constexpr FadeCase fade_cases[] = {
    {"equal", 0x1234, 0x1234, 0x1234},
    {"brighter everywhere", 0xFFFF, 0x0000, 0xFFFF},
    {"all below", 0x0000, 0xFFFF, 0x0841},
    {"red below, green above", 0x07E0, 0x0800, 0x0FE0},
    {"blue below, red above", 0xF81E, 0x001F, 0xF81F},
    {"red one short", 0xF000, 0xF800, 0xF800},
    {"opacity bit alone differs", 0x0000, 0x0020, 0x0000},
    {"opacity bit kept", 0x0020, 0x0040, 0x0060},
    {"green full but opacity bit", 0x07C0, 0x07E0, 0x07C0},
};

TEST(FadeAndSparks, FadeStepsEachChannelUpOnly) {
  common::Rng rng = common::rng_seeded(1);
  for (const auto& c : fade_cases) {
    SCOPED_TRACE(c.name);
    fx2d::SparkField field;
    std::vector<uint16_t> work(FRAME_PIXELS, c.work);
    const std::vector<uint16_t> target(FRAME_PIXELS, c.target);
    // No moving sparks: the frame shows the fade alone.
    fx2d::fade_and_sparks(field, common::as_frame(work.data()), target.data(), 0, 0, rng);
    EXPECT_EQ(c.after, work[at(60, 0)]);
    EXPECT_EQ(c.after, work[at(319, 239)]);
    EXPECT_EQ(c.work, work[at(59, 120)]);
    EXPECT_EQ(c.work, work[at(0, 0)]);
  }
}

TEST(FadeAndSparks, LeavesThe60LeftmostColumnsAndReachesTheTarget) {
  common::Rng rng = common::rng_seeded(1);
  fx2d::SparkField field;
  std::vector<uint16_t> work(FRAME_PIXELS, 0x0000);
  const std::vector<uint16_t> target(FRAME_PIXELS, 0xFFFF);
  for (int k = 0; k < 40; ++k) fx2d::fade_and_sparks(field, common::as_frame(work.data()), target.data(), 0, 0, rng);
  for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
    for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
      // Green stops at its upper five bits: bit 5 is never stepped.
      ASSERT_EQ(x < 60 ? 0x0000 : 0xFFDF, work[at(x, y)]) << x << "," << y;
    }
  }
}

TEST(FadeAndSparks, NoFadeModeOnTheFirstCallStillSpawnsAndDraws) {
  fx2d::SparkField field;
  common::Rng rng = common::rng_seeded(3);
  std::vector<uint16_t> work(FRAME_PIXELS, 0x8410);
  const std::vector<uint16_t> target(FRAME_PIXELS, 0xFFFF);
  fx2d::fade_and_sparks(field, common::as_frame(work.data()), target.data(), 25, fx2d::SPARKS_MODE_NO_FADE, rng);
  int32_t black = 0;
  for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
    for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
      const uint16_t v = work[at(x, y)];
      if (v == 0x8410) continue;
      // Spawned at column 75, rows 150..179, then one move of 2.3..3.6 right and 0.6..1.2 up.
      EXPECT_TRUE(x >= 76 && x <= 79 && y >= 147 && y <= 180) << x << "," << y;
      EXPECT_LT(v, 0x8410);
      black += v == 0;
    }
  }
  EXPECT_GT(black, 0);
  EXPECT_LE(black, 25);
}

TEST(FadeAndSparks, SpawnsOnTheFirstCallAndOnRespawnModeOnly) {
  fx2d::SparkField field;
  std::vector<uint16_t> work(FRAME_PIXELS, 0x0000);
  const std::vector<uint16_t> target(FRAME_PIXELS, 0x0000);
  struct Call {
    int32_t mode;
    int32_t numbers_drawn;
  };
  // 25 sparks of five numbers each.
  const Call calls[] = {{0, 125}, {0, 0}, {-1, 0}, {1, 125}, {1, 125}, {0, 0}, {7, 0}};
  for (const auto& c : calls) {
    SCOPED_TRACE(c.mode);
    common::Rng rng = common::rng_seeded(9);
    fx2d::fade_and_sparks(field, common::as_frame(work.data()), target.data(), 25, c.mode, rng);
    const int32_t next = common::rng_next(rng);
    rng = common::rng_seeded(9);
    for (int32_t k = 0; k < c.numbers_drawn; ++k) common::rng_next(rng);
    EXPECT_EQ(common::rng_next(rng), next);
  }
}

struct DrawCase {
  const char* name;
  int32_t x;
  int32_t y;
  int32_t index;  // -1: not drawn
};
const DrawCase draw_cases[] = {
    {"middle", 160 * 1024, 120 * 1024, at(160, 120)},
    {"column 0, row 1", 0, 1024, at(0, 1)},
    {"column 318.99, row 238.99", 326655, 244735, at(318, 238)},
    {"column 319", 326656, 120 * 1024, -1},
    {"row 239", 160 * 1024, 244736, -1},
    {"row 0.99", 160 * 1024, 1023, -1},
    {"just left of column 0", -1, 120 * 1024, -1},
    {"left of column 0 on row 1", -2048, 1024, -1},
    {"far left", -400000, 120 * 1024, -1},
};

TEST(FadeAndSparks, DrawsOnlyWhereThePlusStaysInsideTheFrame) {
  common::Rng rng = common::rng_seeded(1);
  for (const auto& c : draw_cases) {
    SCOPED_TRACE(c.name);
    fx2d::SparkField field;
    field.spawn_pending = 0;
    field.sparks[0] = Spark{c.x, c.y, 0, 0, 10, 0};  // at rest, no turn
    GuardedFrame g(0xFFFF);
    auto frame = g.frame();
    fx2d::fade_and_sparks(field, frame, frame.data(), 1, fx2d::SPARKS_MODE_NO_FADE, rng);
    const auto changed = std::count_if(frame.begin(), frame.end(), [](uint16_t v) { return v != 0xFFFF; });
    if (c.index < 0) {
      EXPECT_EQ(0, changed);
    } else {
      EXPECT_EQ(5, changed);
      EXPECT_EQ(0, frame[c.index]);
      EXPECT_EQ(0x7BEF, frame[c.index + FRAME_WIDTH]);
    }
    EXPECT_TRUE(g.guards_intact());
  }
}

TEST(FadeAndSparks, OnlyTheFirstCountSparksMove) {
  common::Rng rng = common::rng_seeded(1);
  fx2d::SparkField field;
  field.spawn_pending = 0;
  for (int32_t k = 0; k < fx2d::SPARK_COUNT; ++k) field.sparks[k] = Spark{(10 + 4 * k) * 1024, 100 * 1024, 2048, 0, 10, 0};
  std::vector<uint16_t> work(FRAME_PIXELS, 0xFFFF);
  fx2d::fade_and_sparks(field, common::as_frame(work.data()), work.data(), 3, fx2d::SPARKS_MODE_NO_FADE, rng);
  for (int32_t k = 0; k < fx2d::SPARK_COUNT; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ((10 + 4 * k + (k < 3 ? 2 : 0)) * 1024, field.sparks[k].x);
    EXPECT_EQ(k < 3 ? 0 : 0xFFFF, work[at(12 + 4 * k, 100)]);
  }
}

// The show's own motion: sparks from the spawn ranges, moved for a long time, never write
// outside the frame and settle where they stop.
TEST(FadeAndSparks, LongRunStaysInsideTheFrame) {
  fx2d::SparkField field;
  common::Rng rng = common::rng_seeded(21);
  GuardedFrame g(0xFFFF);
  auto frame = g.frame();
  const std::vector<uint16_t> target(FRAME_PIXELS, 0xFFFF);
  for (int k = 0; k < 2000; ++k) fx2d::fade_and_sparks(field, frame, target.data(), 25, k % 300 == 0 ? 1 : -1, rng);
  EXPECT_TRUE(g.guards_intact());
}

// The call that also fills the frame to show: the same work frame, the same draws, and the
// shown frame equal to it after every mode, from a first call on a frame of other pixels on.
// Freshly spawned sparks lie close together, so their pluses overlap: a plus blended in the
// shown frame from the wrong buffer shows there.
TEST(FadeAndSparks, ShownFrameEqualsTheWorkFrameInEveryMode) {
  common::Rng pixels = common::rng_seeded(5);
  std::vector<uint16_t> start(FRAME_PIXELS), target(FRAME_PIXELS);
  for (auto& v : start) v = uint16_t(common::rng_next(pixels));
  for (auto& v : target) v = uint16_t(common::rng_next(pixels));
  std::vector<uint16_t> alone = start, work = start;
  fx2d::SparkField alone_field, field;
  common::Rng alone_rng = common::rng_seeded(17), rng = common::rng_seeded(17);
  GuardedFrame shown(0x1234);
  const int32_t modes[] = {fx2d::SPARKS_MODE_NO_FADE, fx2d::SPARKS_MODE_NO_FADE, fx2d::SPARKS_MODE_FADE,
                           fx2d::SPARKS_MODE_RESPAWN, fx2d::SPARKS_MODE_NO_FADE, 7, fx2d::SPARKS_MODE_FADE};
  for (int32_t mode : modes) {
    SCOPED_TRACE(mode);
    fx2d::fade_and_sparks(alone_field, common::as_frame(alone.data()), target.data(), 25, mode, alone_rng);
    fx2d::fade_and_sparks(field, common::as_frame(work.data()), target.data(), 25, mode, rng, shown.frame());
    ASSERT_EQ(alone, work);
    const auto s = shown.frame();
    ASSERT_TRUE(std::equal(s.begin(), s.end(), alone.begin()));
    EXPECT_EQ(common::rng_next(alone_rng), common::rng_next(rng));
    EXPECT_TRUE(shown.guards_intact());
  }
}

}  // namespace
