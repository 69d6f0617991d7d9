// Growing branches. Each call scans the records in order and stops after 12 drawn steps,
// which paces the growth by the call rate rather than by the number of live branches.
#include "fx2d/branches.h"

#include <cassert>

#include "common/rng.h"
#include "fx2d/sparks.h"

namespace fx2d {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_WIDTH;

constexpr uint16_t BRIGHT_MASK = 0x8410;      // top bit of red, green and blue
constexpr uint16_t BACKGROUND_MASK = 0x0410;  // green or blue at half strength or more

constexpr Branch SEED = {-1, -1, 215, 180, 0, 60, 1};

// The plus drawn at (x, y) reaches one pixel further on every side.
bool plus_inside_frame(int32_t x, int32_t y) {
  return x >= 1 && x <= FRAME_WIDTH - 2 && y >= 1 && y <= FRAME_HEIGHT - 2;
}

Branch* lowest_free(BranchGrowth& growth) {
  for (Branch& b : growth.branches) {
    if (b.active == 0) return &b;
  }
  return nullptr;
}

}  // namespace

void grow_branches(BranchGrowth& growth, common::FrameBuffer frame, const common::Picture& picture,
                   common::Rng& rng) {
  assert(picture.width == FRAME_WIDTH && picture.height == FRAME_HEIGHT);
  // Protects the reads of the colour picture below.
  if (picture.pixels == nullptr || picture.pixel_bytes < common::FRAME_BYTES) return;
  const uint16_t* colours = picture.rgb565();

  if (growth.init_pending != 0) {
    for (Branch& b : growth.branches) b.active = 0;
    growth.branches[0] = SEED;
    growth.init_pending = 0;
  }

  int32_t steps = 0;
  // Indexed, not ranged: a fork into a record above j is picked up by this same pass.
  for (int32_t j = 0; j < BRANCH_COUNT; ++j) {
    Branch& b = growth.branches[j];
    if (b.active == 0) continue;

    b.x += b.dx;
    b.y += b.dy;
    // The frame's edges stop a branch like a mask does, before anything is read or drawn there.
    if (!plus_inside_frame(b.x, b.y)) {
      b.active = 0;
      continue;
    }
    const int32_t i = b.y * FRAME_WIDTH + b.x;
    const uint16_t p = colours[i];
    if ((p & BRIGHT_MASK) == BRIGHT_MASK || (frame[i] & BACKGROUND_MASK) == 0) {
      b.active = 0;
      continue;
    }
    plus_blend(frame, i, p);

    b.age += 1;
    const int32_t third = b.life / 3;
    if (b.age == b.life || b.age == 2 * third || b.age == third) {
      // b is active, so the search cannot return it.
      if (Branch* fork = lowest_free(growth)) {
        const bool second_fork = b.age == 2 * third;
        fork->x = b.x;
        fork->y = b.y;
        fork->age = 0;
        fork->active = 1;
        fork->life = common::rng_next(rng) % 10 + 13;
        fork->dx = second_fork ? -b.dy : b.dy;
        fork->dy = second_fork ? b.dx : -b.dx;
      }
      if (b.age == b.life) b.active = 0;
    }

    if (++steps == BRANCH_STEPS_PER_CALL) return;
  }
}

}  // namespace fx2d
