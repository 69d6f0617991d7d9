// Growing branches: thin diagonal branches that step over a background frame, take their
// colour from a hidden picture and fork at right angles, so the picture's shape shows
// through the growth. No SDL here.
#pragma once

#include <array>
#include <cstdint>

#include "common/frame.h"
#include "common/picture.h"
#include "common/rng.h"

namespace fx2d {

inline constexpr int32_t BRANCH_COUNT = 200;
inline constexpr int32_t BRANCH_STEPS_PER_CALL = 12;

struct Branch {
  int32_t dx;      // column step per move, -1 or +1
  int32_t dy;      // row step per move, -1 or +1
  int32_t x;       // current column
  int32_t y;       // current row
  int32_t age;     // moves made so far
  int32_t life;    // moves after which the branch ends
  int32_t active;  // 1 while growing, 0 when the record is free
};

// Every branch record and the first-call flag: the effect's whole state between calls. The
// show keeps one in its run state; a fresh value seeds on its first call.
struct BranchGrowth {
  std::array<Branch, BRANCH_COUNT> branches{};
  int32_t init_pending = 1;
};

// Advances the pattern by at most 12 drawn steps. The first call seeds one branch at
// (215, 180) heading up-left with life 60. A branch stops where the picture pixel is bright
// (AND 0x8410 == 0x8410), where the frame pixel has neither bit 0x0400 nor 0x0010, or where
// its plus would leave the frame (rows 1..238, columns 1..318); a stop does not count as a
// step. A branch forks at ages life / 3, 2 * (life / 3) and life, into the lowest free record
// with life 13..22 (one rng_next(rng) per fork), and ends at age life. picture must be a
// 320 x 240 RGB565 picture; anything smaller leaves the frame untouched.
void grow_branches(BranchGrowth& growth, common::FrameBuffer frame, const common::Picture& picture,
                   common::Rng& rng);

}  // namespace fx2d
