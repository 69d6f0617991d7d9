// Parallax towers, five bands of the towers picture at three speeds. A pure
// function of the frame time; no state.

#include "common/block_copy.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"

namespace runtime {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_WIDTH;

// Picture rows wrap every 240 rows. The sources stay positive for the first 8 hours of a
// run; past that the remainder would go negative, so it is folded back into 0..239.
int32_t wrap_row(int32_t v) {
  const int32_t r = v % FRAME_HEIGHT;
  return r < 0 ? r + FRAME_HEIGHT : r;
}

void copy_columns(uint16_t* dst_row, const uint16_t* src_row, int first, int last) {
  common::block_copy(dst_row + first, src_row + first, std::size_t(last - first + 1) * sizeof(uint16_t));
}

}  // namespace

void draw_towers(common::FrameBuffer frame, const uint16_t* towers, int32_t t) {
  const int32_t i_outer = 1000000 - t / 30;  // falls by one every 30 ms
  const int32_t i_middle = i_outer / 2;
  const int32_t i_centre = i_outer / 4;
  for (int l = 0; l < FRAME_HEIGHT; ++l) {
    uint16_t* dst = frame.data() + l * FRAME_WIDTH;
    const uint16_t* a = towers + wrap_row(l + i_outer) * FRAME_WIDTH;
    const uint16_t* b = towers + wrap_row(l + i_middle) * FRAME_WIDTH;
    const uint16_t* c = towers + wrap_row(l + i_centre) * FRAME_WIDTH;
    copy_columns(dst, a, 0, 99);
    copy_columns(dst, b, 100, 149);
    copy_columns(dst, c, 150, 169);
    copy_columns(dst, b, 170, 219);
    copy_columns(dst, a, 220, 319);
  }
}

void towers_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  draw_towers(frame, show.data->pictures[PIC_TOWERS].rgb565(), in.frame_ticks_ms);
}

}  // namespace runtime
