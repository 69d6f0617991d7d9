#include "fx2d/branches.h"

#include <gtest/gtest.h>

#include "fx2d/guarded_frame.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/rng.h"

namespace {

using common::FRAME_BYTES;
using common::FRAME_HEIGHT;
using common::FRAME_PIXELS;
using common::FRAME_WIDTH;
using fx2d::Branch;
using fx2d::BranchGrowth;

int32_t at(int32_t x, int32_t y) { return y * FRAME_WIDTH + x; }

constexpr uint16_t BACKGROUND = 0x0410;  // green and blue at half: branches may grow here
constexpr uint16_t DARK_PICTURE = 0x1234;  // not bright: 0x1234 & 0x8410 is 0x0010

common::Picture make_picture(uint16_t fill) {
  common::Picture p;
  p.format = common::FORMAT_RGBA;
  p.width = FRAME_WIDTH;
  p.height = FRAME_HEIGHT;
  p.pixel_bytes = FRAME_BYTES;
  p.storage = std::make_unique<uint8_t[]>(FRAME_BYTES);
  p.pixels = p.storage.get();
  std::fill_n(reinterpret_cast<uint16_t*>(p.pixels), FRAME_PIXELS, fill);
  return p;
}

uint16_t& pixel(common::Picture& p, int32_t x, int32_t y) { return reinterpret_cast<uint16_t*>(p.pixels)[at(x, y)]; }

using fx2d_test::GuardedFrame;

// A state past its first call, all records free.
BranchGrowth empty_growth() {
  BranchGrowth g;
  g.init_pending = 0;
  return g;
}

struct SeedCase {
  const char* name;
  uint16_t picture;
  uint16_t background;
  bool drawn;
};
constexpr SeedCase seed_cases[] = {
    {"open ground", DARK_PICTURE, BACKGROUND, true},
    {"bright picture", 0x8410, BACKGROUND, false},
    {"white picture", 0xFFFF, BACKGROUND, false},
    {"red and green bright, blue not", 0x8400, BACKGROUND, true},
    {"reddish background", DARK_PICTURE, 0xF800, false},
    {"background just below half", DARK_PICTURE, 0x03EF, false},
    {"blue at half", DARK_PICTURE, 0x0010, true},
    {"green at half", DARK_PICTURE, 0x0400, true},
};

TEST(GrowBranches, FirstCallDrawsOnePlusAt214_179UnlessMasked) {
  common::Rng rng = common::rng_seeded(1);
  for (const auto& c : seed_cases) {
    SCOPED_TRACE(c.name);
    fx2d::BranchGrowth growth;
    auto picture = make_picture(0x0000);
    pixel(picture, 214, 179) = c.picture;
    std::vector<uint16_t> frame(FRAME_PIXELS, c.background);
    fx2d::grow_branches(growth, common::as_frame(frame.data()), picture, rng);

    const int32_t centre = at(214, 179);
    const uint16_t mixed = common::rgb565_mix50(c.picture, c.background);
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) {
      uint16_t expected = c.background;
      if (c.drawn && i == centre) expected = c.picture;
      if (c.drawn && (i == centre - 1 || i == centre + 1 || i == centre - FRAME_WIDTH || i == centre + FRAME_WIDTH)) {
        expected = mixed;
      }
      ASSERT_EQ(expected, frame[i]) << i % FRAME_WIDTH << "," << i / FRAME_WIDTH;
    }
  }
}

TEST(GrowBranches, SeedMixesItsNeighboursWithThePictureColour) {
  common::Rng rng = common::rng_seeded(1);
  fx2d::BranchGrowth growth;
  auto picture = make_picture(DARK_PICTURE);
  std::vector<uint16_t> frame(FRAME_PIXELS, BACKGROUND);
  fx2d::grow_branches(growth, common::as_frame(frame.data()), picture, rng);
  // (0x1234 >> 1) & 0x7BEF = 0x090A, plus (0x0410 >> 1) & 0x7BEF = 0x0208.
  EXPECT_EQ(0x0B12, frame[at(213, 179)]);
  // The second call moves the seed on up-left, to (213, 178).
  fx2d::grow_branches(growth, common::as_frame(frame.data()), picture, rng);
  EXPECT_EQ(DARK_PICTURE, frame[at(213, 178)]);
  EXPECT_EQ(DARK_PICTURE, frame[at(214, 179)]);
}

struct ForkCase {
  int32_t life;
  int32_t dx;
  int32_t dy;
  std::vector<int32_t> ages;
  std::vector<std::pair<int32_t, int32_t>> directions;
};

// One branch runs down a diagonal line of open ground; everything else is closed, so each
// fork dies on its first move and leaves its record behind to read. The fork moves in the
// same pass because it takes record 1, above the parent's.
TEST(GrowBranches, ForksAtAThirdTwoThirdsAndTheEndOfItsLife) {
  common::Rng rng = common::rng_seeded(1);
  const ForkCase cases[] = {
      {13, 1, 1, {4, 8, 13}, {{1, -1}, {-1, 1}, {1, -1}}},
      {22, 1, 1, {7, 14, 22}, {{1, -1}, {-1, 1}, {1, -1}}},
      {60, -1, -1, {20, 40, 60}, {{-1, 1}, {1, -1}, {-1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.life);
    std::vector<uint16_t> frame(FRAME_PIXELS, 0x0000);
    for (int32_t k = 1; k < FRAME_HEIGHT - 1; ++k) frame[at(k, k)] = BACKGROUND;
    auto picture = make_picture(0x0000);
    BranchGrowth g = empty_growth();
    g.branches[0] = Branch{c.dx, c.dy, 150, 150, 0, c.life, 1};

    std::vector<int32_t> ages;
    std::vector<std::pair<int32_t, int32_t>> directions;
    for (int32_t call = 1; call <= c.life + 3; ++call) {
      g.branches[1] = Branch{};
      fx2d::grow_branches(g, common::as_frame(frame.data()), picture, rng);
      const Branch& parent = g.branches[0];
      const Branch& fork = g.branches[1];
      ASSERT_EQ(call <= c.life ? call : c.life, parent.age);
      if (fork.life == 0) continue;
      ages.push_back(parent.age);
      directions.emplace_back(fork.dx, fork.dy);
      EXPECT_GE(fork.life, 13);
      EXPECT_LE(fork.life, 22);
      EXPECT_EQ(0, fork.active);
      EXPECT_EQ(parent.x + fork.dx, fork.x);
      EXPECT_EQ(parent.y + fork.dy, fork.y);
    }
    EXPECT_EQ(c.ages, ages);
    EXPECT_EQ(c.directions, directions);
    EXPECT_EQ(0, g.branches[0].active);
  }
}

TEST(GrowBranches, AForkWithEveryRecordBusySpawnsNothing) {
  struct Case {
    int32_t age;
    int32_t life;
    int32_t active_after;
  };
  // Age 12 of 13 reaches the end: no fork, still dies. Age 3 of 13 reaches the first fork.
  const Case cases[] = {{12, 13, 0}, {3, 13, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    std::vector<uint16_t> frame(FRAME_PIXELS, BACKGROUND);
    auto picture = make_picture(DARK_PICTURE);
    BranchGrowth g = empty_growth();
    g.branches[0] = Branch{1, 1, 150, 150, c.age, c.life, 1};
    for (int32_t j = 1; j < fx2d::BRANCH_COUNT; ++j) g.branches[j] = Branch{1, -1, 20 + j, 200, 0, 99, 1};

    common::Rng rng = common::rng_seeded(4);
    fx2d::grow_branches(g, common::as_frame(frame.data()), picture, rng);
    const int32_t next = common::rng_next(rng);
    rng = common::rng_seeded(4);
    EXPECT_EQ(common::rng_next(rng), next);  // no life was drawn

    EXPECT_EQ(c.active_after, g.branches[0].active);
    EXPECT_EQ(c.age + 1, g.branches[0].age);
    for (int32_t j = 1; j < fx2d::BRANCH_COUNT; ++j) {
      ASSERT_EQ(99, g.branches[j].life) << j;
      ASSERT_EQ(1, g.branches[j].active) << j;
    }
  }
}

TEST(GrowBranches, TwelveDrawnStepsPerCallAndMaskStopsDoNotCount) {
  common::Rng rng = common::rng_seeded(1);
  struct Case {
    const char* name;
    bool first_masked;
    int32_t moved_up_to;  // records 1..moved_up_to moved this call
  };
  const Case cases[] = {{"all open", false, 11}, {"first stopped by the picture", true, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> frame(FRAME_PIXELS, BACKGROUND);
    auto picture = make_picture(DARK_PICTURE);
    BranchGrowth g = empty_growth();
    for (int32_t j = 0; j < 14; ++j) g.branches[j] = Branch{1, 1, 10 + 20 * (j % 14), 20 + 10 * j, 0, 99, 1};
    if (c.first_masked) pixel(picture, 11, 21) = 0xFFFF;
    fx2d::grow_branches(g, common::as_frame(frame.data()), picture, rng);
    EXPECT_EQ(c.first_masked ? 0 : 1, g.branches[0].active);
    for (int32_t j = 1; j < 14; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(j <= c.moved_up_to ? 1 : 0, g.branches[j].age);
    }
  }
}

TEST(GrowBranches, AForkBelowTheParentWaitsForTheNextCall) {
  common::Rng rng = common::rng_seeded(1);
  struct Case {
    const char* name;
    int32_t parent;    // record of the forking branch; records below it are free
    int32_t fork;      // lowest free record
    bool moves_now;
  };
  const Case cases[] = {{"fork below", 5, 0, false}, {"fork above", 0, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> frame(FRAME_PIXELS, BACKGROUND);
    auto picture = make_picture(DARK_PICTURE);
    BranchGrowth g = empty_growth();
    g.branches[c.parent] = Branch{1, 1, 100, 100, 3, 13, 1};  // forks on this move, at (101, 101)
    fx2d::grow_branches(g, common::as_frame(frame.data()), picture, rng);
    const Branch& f = g.branches[c.fork];
    EXPECT_EQ(1, f.active);
    EXPECT_EQ(c.moves_now ? 1 : 0, f.age);
    EXPECT_EQ(c.moves_now ? 102 : 101, f.x);  // first fork turns to (dy, -dx) = (1, -1)
    EXPECT_EQ(c.moves_now ? 100 : 101, f.y);
  }
}

struct EdgeCase {
  const char* name;
  Branch branch;
  bool grows;
};
const EdgeCase edge_cases[] = {
    {"onto column 0", {-1, 1, 1, 100, 0, 99, 1}, false},
    {"onto column 1", {-1, 1, 2, 100, 0, 99, 1}, true},
    {"onto column 319", {1, 1, 318, 100, 0, 99, 1}, false},
    {"onto column 318", {1, 1, 317, 100, 0, 99, 1}, true},
    {"onto row 0", {1, -1, 100, 1, 0, 99, 1}, false},
    {"onto row 1", {1, -1, 100, 2, 0, 99, 1}, true},
    {"onto row 239", {1, 1, 100, 238, 0, 99, 1}, false},
    {"onto row 238", {1, 1, 100, 237, 0, 99, 1}, true},
    {"far outside", {1, 1, -5000, 9000, 0, 99, 1}, false},
};

TEST(GrowBranches, StopsBeforeItsPlusWouldLeaveTheFrame) {
  common::Rng rng = common::rng_seeded(1);
  for (const auto& c : edge_cases) {
    SCOPED_TRACE(c.name);
    GuardedFrame store(BACKGROUND);
    auto frame = store.frame();
    auto picture = make_picture(DARK_PICTURE);
    BranchGrowth g = empty_growth();
    g.branches[0] = c.branch;
    fx2d::grow_branches(g, frame, picture, rng);
    const auto changed = std::count_if(frame.begin(), frame.end(), [](uint16_t v) { return v != BACKGROUND; });
    EXPECT_EQ(c.grows ? 5 : 0, changed);
    EXPECT_EQ(c.grows ? 1 : 0, g.branches[0].active);
    EXPECT_TRUE(store.guards_intact());
  }
}

// The show's own growth over open ground runs into the frame's edges and must stop there.
TEST(GrowBranches, LongGrowthOverOpenGroundStaysInsideTheFrame) {
  fx2d::BranchGrowth growth;
  common::Rng rng = common::rng_seeded(2);
  GuardedFrame store(BACKGROUND);
  auto frame = store.frame();
  auto picture = make_picture(DARK_PICTURE);
  for (int k = 0; k < 3000; ++k) fx2d::grow_branches(growth, frame, picture, rng);
  EXPECT_TRUE(store.guards_intact());
  EXPECT_EQ(DARK_PICTURE, frame[at(214, 179)]);
}

TEST(GrowBranches, ASmallPictureIsNotRead) {
  common::Rng rng = common::rng_seeded(1);
  fx2d::BranchGrowth growth;
  common::Picture small = make_picture(DARK_PICTURE);
  small.pixel_bytes = 100;
  std::vector<uint16_t> frame(FRAME_PIXELS, BACKGROUND);
  fx2d::grow_branches(growth, common::as_frame(frame.data()), small, rng);
  EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint16_t v) { return v == BACKGROUND; }));
}

}  // namespace
