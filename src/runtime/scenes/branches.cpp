// The branches growing over the white noise. They go on growing, unseen, under the
// last image: their forks draw from the run's generator, and the show was tuned with those
// draws in its random sequence.

#include "common/block_copy.h"
#include "fx2d/branches.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"

namespace runtime {
namespace {

constexpr int32_t BRANCH_PERIOD_MS = 25;  // the branches grow when more than this has passed

}  // namespace

void grow_branches_when_due(Show& show, int32_t t) {
  BranchesState& s = show.scenes.branches;
  if (uint32_t(t - s.grown_time) > uint32_t(BRANCH_PERIOD_MS)) {
    fx2d::grow_branches(s.growth, common::as_frame(show.branch_canvas), show.data->pictures[PIC_HEART], show.rng);
    s.grown_time = t;
  }
}

void branches_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  grow_branches_when_due(show, in.frame_ticks_ms);
  common::block_copy(frame.data(), show.branch_canvas, common::FRAME_BYTES);
}

}  // namespace runtime
