// The last picture pulsing in halftone dots over the noise.
#include <cmath>

#include "common/block_copy.h"
#include "fx3d/halftone.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"

namespace runtime {

void last_image_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  const ShowData& data = *show.data;
  const int32_t t = in.frame_ticks_ms;
  grow_branches_when_due(show, t);
  common::block_copy(frame.data(), data.pictures[PIC_NOISE].pixels, common::FRAME_BYTES);
  const int32_t since = t - in.heard(HEARD_LAST_IMAGE);
  const int32_t gain = int32_t(std::cos(float(since) * 0.001f) * 130.0f + 130.0f);
  fx3d::halftone_draw(frame, data.pictures[PIC_STARA_ARGB].argb32(), gain, data.halftone);
}

}  // namespace runtime
