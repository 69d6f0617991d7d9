// The cross-fade from the finished painting into the colour picture: at a fixed
// cadence every colour field of a quarter of the pixels steps one unit toward the target,
// cycling through the four positions of each 2 x 2 block. No blending arithmetic at all.

#include "common/block_copy.h"
#include "fx2d/paint.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"

namespace runtime {
namespace {

constexpr uint16_t RED_FIELD = 0xF800, RED_STEP = 0x0800;
constexpr uint16_t GREEN_FIELD = 0x07C0, GREEN_STEP = 0x0040;  // bit 5 is the opacity flag: never touched
constexpr uint16_t BLUE_FIELD = 0x001F, BLUE_STEP = 0x0001;
constexpr int32_t FADE_STEP_MS = 45;  // a step needs more than this since the last one

// One unit toward the target's field; equal fields stay. A step never carries into the
// next field because it only moves toward a value the field can hold.
uint16_t step_field(uint16_t c, uint16_t g, uint16_t field, uint16_t step) {
  if ((c & field) < (g & field)) return uint16_t(c + step);
  if ((c & field) > (g & field)) return uint16_t(c - step);
  return c;
}

struct BlockPosition {
  int32_t dx;
  int32_t dy;
};
// The passes of one eight-step cycle, on odd counter values 1, 3, 5, 7.
constexpr BlockPosition pass_positions[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

}  // namespace

void crossfade_pass(common::FrameBuffer canvas, const uint16_t* target, int32_t dx, int32_t dy) {
  for (int j = 0; j < common::FRAME_HEIGHT / 2; ++j) {
    uint16_t* row = canvas.data() + (2 * j + dy) * common::FRAME_WIDTH + dx;
    // Every pixel of a block moves toward the block's top-left target pixel.
    const uint16_t* target_row = target + 2 * j * common::FRAME_WIDTH;
    for (int i = 0; i < common::FRAME_WIDTH / 2; ++i) {
      uint16_t c = row[2 * i];
      const uint16_t g = target_row[2 * i];
      if (c == g) continue;
      c = step_field(c, g, RED_FIELD, RED_STEP);
      c = step_field(c, g, GREEN_FIELD, GREEN_STEP);
      c = step_field(c, g, BLUE_FIELD, BLUE_STEP);
      row[2 * i] = c;
    }
  }
}

void crossfade_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  const ShowData& data = *show.data;
  CrossfadeState& s = show.scenes.crossfade;
  const int32_t t = in.frame_ticks_ms;
  const common::FrameBuffer canvas = common::as_frame(show.paint_canvas);
  if (s.step_time == -1) {
    // The painting is still 8-bit grey: colour it with palette phase 0 and fade from that.
    fx2d::palette_map_frame(common::as_frame(show.fx_canvas), reinterpret_cast<const uint8_t*>(show.paint_canvas), 0,
                            data.flight);
    common::block_copy(canvas.data(), show.fx_canvas, common::FRAME_BYTES);
    s.step_time = t;
    // The passes keep the phase at which the spark scene's eight-step cycle stopped: the show
    // was tuned with one counter for both. Read once; from here the cross-fade counts alone.
    s.step_counter = show.scenes.sparks.step_counter;
  } else if (t - s.step_time > FADE_STEP_MS) {
    s.step_counter += 1;
    if (s.step_counter > 7) {
      s.step_counter = 0;
    } else if (s.step_counter % 2 == 1) {
      const BlockPosition pos = pass_positions[s.step_counter / 2];
      crossfade_pass(canvas, data.pictures[PIC_STARA].rgb565(), pos.dx, pos.dy);
    }
    s.step_time = t;
  }
  common::block_copy(frame.data(), canvas.data(), common::FRAME_BYTES);
}

}  // namespace runtime
