// Sparks over the white noise, four sprites appearing on their beats.

#include "fx2d/blit.h"
#include "fx2d/sparks.h"
#include "music/music.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"

namespace runtime {
namespace {

constexpr int32_t SPRITE_W = 74, SPRITE_H = 68;

}  // namespace

void sparks_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  const ShowData& data = *show.data;
  SparksState& s = show.scenes.sparks;
  const uint32_t p = uint32_t(in.position);
  // On rows 0 and 32 the flag alternates frame by frame while the row lasts.
  s.beat_flag = music::row_of_position(in.position) % 32 == 0 ? 1 - s.beat_flag : 0;
  s.step_counter = s.step_counter == 7 ? 0 : s.step_counter + 1;
  const int32_t mode = s.beat_flag == 1      ? fx2d::SPARKS_MODE_RESPAWN
                       : s.step_counter == 0 ? fx2d::SPARKS_MODE_FADE
                                             : fx2d::SPARKS_MODE_NO_FADE;
  // The canvas keeps the fade and the sparks from frame to frame; the frame gets them in the
  // same pass, and the sprites on top.
  fx2d::fade_and_sparks(s.field, common::as_frame(show.fx_canvas), data.pictures[PIC_WHITENOISE].rgb565(),
                        fx2d::SPARK_COUNT, mode, show.rng, frame);
  for (const SpriteMark& m : sprite_marks)
    if (p >= uint32_t(m.position))
      fx2d::blit_masked(frame, data.pictures[PIC_LUOT].rgb565(), m.x, m.y, SPRITE_W, SPRITE_H);
}

}  // namespace runtime
