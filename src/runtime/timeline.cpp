// The show's timeline: a new run's state, and every frame the scene of the song position
// being heard, from the scene table. The scenes themselves are in scenes/, one file each.
#include "runtime/timeline.h"

#include <cstring>
#include <memory>

#include "runtime/scenes/scenes.h"

namespace runtime {
namespace {

struct OverlayRow {
  int32_t start_pos, fade_in_ms, end_pos, fade_out_ms;
  PictureIndex picture;
  int32_t x0, x1, y0, y1;
};
constexpr OverlayRow overlay_rows[OVERLAY_ENTRIES] = {
    {100, 200, 148, 1500, PIC_GRINGOT, 0, 319, 53, 183},
    {200, 200, 248, 1500, PIC_RAVINEL, 0, 319, 42, 196},
    {260, 500, 300, 1, PIC_WHITENOISE, 0, 319, 0, 239},
    {300, 200, 448, 1500, PIC_PASHMADUR, 0, 93, 83, 239},
    {452, 2000, 500, 500, PIC_NOISE, 0, 319, 0, 239},
    {500, 1500, 700, 1, PIC_TIRNOSKEL, 215, 319, 18, 239},
    {652, 2000, 700, 500, PIC_NOISE, 0, 319, 0, 239},
    {1000, 1500, 1060, 500, PIC_ULVENNIKA, 0, 133, 8, 239},
    {1100, 500, 1132, 1500, PIC_ULVENNIKA, 0, 133, 8, 239},
    {1200, 200, 1340, 1, PIC_DOLMAVEK, 208, 319, 70, 239},
    {1324, 800, 1340, 1, PIC_WHITENOISE, 0, 319, 0, 239},
    {1344, 4400, 1400, 1, PIC_NOISE, 0, 319, 0, 239},
};

}  // namespace

Scene scene_for_position(int32_t position) {
  Scene scene = 0;
  for (std::size_t i = 0; i < scene_table.size(); ++i)
    if (uint32_t(position) >= uint32_t(scene_table[i].first_position)) scene = Scene(i);
  return scene;
}

void timeline_init(Show& show, const ShowData& data, std::span<const fx2d::PaintRect> paint_rects) {
  // Built in place: a Show holds three work frames, too much for a temporary on the stack.
  std::destroy_at(&show);
  std::construct_at(&show);
  show.data = &data;
  show.paint_rects = paint_rects;
  show.rng = data.rng_after_loading;
  const common::Picture& noise = data.pictures[PIC_WHITENOISE];
  // The converted noise keeps its 307,200-byte buffer; its second half is left-over bytes
  // that the work frames carry along but never show.
  if (noise.pixels != nullptr && noise.pixel_bytes >= sizeof show.fx_canvas) {
    std::memcpy(show.fx_canvas, noise.pixels, sizeof show.fx_canvas);
    std::memcpy(show.branch_canvas, noise.pixels, sizeof show.branch_canvas);
  }
  for (std::size_t i = 0; i < OVERLAY_ENTRIES; ++i) {
    const OverlayRow& r = overlay_rows[i];
    show.overlay_schedule[i] = fx2d::OverlayEntry{r.start_pos, r.fade_in_ms, 0, r.end_pos, r.fade_out_ms, 0,
                                                  &data.pictures[std::size_t(r.picture)], r.x0, r.y0, r.x1, r.y1};
  }
  // The terminator: no picture, and the whole frame as its rectangle.
  show.overlay_schedule[OVERLAY_ENTRIES] = fx2d::OverlayEntry{0, 0, 0, 0, 0, 0, nullptr, 0, 0, 319, 239};
}

Scene draw_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  const Scene scene = scene_for_position(in.position);
  scene_table[std::size_t(scene)].draw(show, frame, in);
  show.drawn_scene = scene;
  return scene;
}

}  // namespace runtime
