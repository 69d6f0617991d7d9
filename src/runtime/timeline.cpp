// The show itself: which scene draws at which song position, and how each scene turns the
// frame time and the times at which given positions were heard into its effects' inputs.
#include "runtime/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "fx2d/blit.h"
#include "fx2d/branches.h"
#include "fx2d/paint.h"
#include "fx2d/sparks.h"
#include "fx3d/halftone.h"
#include "fx3d/matrix.h"
#include "fx3d/mesh.h"

namespace runtime {
namespace {

using common::FRAME_BYTES;
using common::FRAME_HEIGHT;
using common::FRAME_WIDTH;

constexpr int32_t SPRITE_W = 74, SPRITE_H = 68;
constexpr int32_t GREET_W = 105, GREET_H = 22, GREET_WIDE_W = 160;
constexpr int32_t BRANCH_PERIOD_MS = 25;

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


// ---- 300..499: sparks over the white noise, four sprites on their beats ----
void spark_scene(Show& show, common::FrameBuffer frame, uint32_t p, int32_t t) {
  const ShowData& data = *show.data;
  SceneState& s = show.scene;
  s.branch_time = t;
  // On rows 0 and 32 the flag alternates frame by frame while the row lasts.
  s.beat_flag = (p % 100) % 32 == 0 ? 1 - s.beat_flag : 0;
  s.step_counter = s.step_counter == 7 ? 0 : s.step_counter + 1;
  const int32_t mode = s.beat_flag == 1      ? fx2d::SPARKS_MODE_RESPAWN
                       : s.step_counter == 0 ? fx2d::SPARKS_MODE_FADE
                                             : fx2d::SPARKS_MODE_NO_FADE;
  fx2d::fade_and_sparks(show.sparks, common::as_frame(show.fx_canvas), data.pictures[PIC_WHITENOISE].rgb565(),
                        fx2d::SPARK_COUNT, mode, show.rng);
  std::memcpy(frame.data(), show.fx_canvas, FRAME_BYTES);
  for (const SpriteMark& m : sprite_marks)
    if (p >= uint32_t(m.position))
      fx2d::blit_masked(frame, data.pictures[PIC_LUOT].rgb565(), m.x, m.y, SPRITE_W, SPRITE_H);
}

// ---- 500..699: circle tiles, greetings accumulating ----
void tile_scene(Show& show, common::FrameBuffer frame, uint32_t p, int32_t t) {
  const ShowData& data = *show.data;
  draw_circle_tiles(frame, data.pictures[PIC_CIRCLE32], data.pictures[PIC_CIRCLE34], t);
  const uint16_t* greetz = data.pictures[PIC_GREETZ].rgb565();
  for (std::size_t i = 0; i < greet_marks.size(); ++i) {
    const GreetMark& g = greet_marks[i];
    if (p < uint32_t(g.position)) continue;
    const int32_t w = i + 1 < greet_marks.size() ? GREET_W : GREET_WIDE_W;
    fx2d::blit_masked(frame, greetz, g.x, g.y, w, GREET_H);
  }
}

// ---- 700..899: the rectangle painting ----
void painting_scene(Show& show, common::FrameBuffer frame, int32_t t, const FrameInputs& in) {
  SceneState& s = show.scene;
  int32_t elapsed = 0;
  if (s.paint_start_time == -1)
    s.paint_start_time = t;
  else
    elapsed = t - s.paint_start_time;
  const int32_t t832 = in.heard(HEARD_PAINT_TINT);
  const int32_t phase = t >= t832 ? (t - t832) / 10 : 0;
  fx2d::paint_rects(frame, reinterpret_cast<uint8_t*>(show.paint_canvas), elapsed, phase, show.paint_rects,
                    show.painting, show.data->flight);
}

// Precision of the object's path as the show was tuned: products of the integer times in
// double precision, rounded to single; subtractions in double on that single value,
// rounded to single again.
float times_then_minus(int32_t d, double factor, double minus) {
  const float product = float(double(d) * factor);
  return float(double(product) - minus);
}

// ---- 1000..1199: the object cut into the colour picture, shown as halftone dots ----

// Gives fx_canvas picture 7 back. mesh_draw only ever writes black, and only inside the
// box it returned, so after the scene's first frame only the last silhouette's box needs
// copying: a few dozen rows of a few hundred bytes, not 307,200 bytes.
void restore_object_canvas(Show& show) {
  const ShowData& data = *show.data;
  SceneState& s = show.scene;
  const uint32_t* picture = data.pictures[PIC_STARA_ARGB].argb32();
  if (!s.object_canvas_kept) {
    std::memcpy(show.fx_canvas, picture, sizeof show.fx_canvas);
    s.object_canvas_kept = true;
    return;
  }
  const fx3d::ScreenBox& box = s.silhouette;
  if (box.empty()) return;
  const std::size_t row_bytes = std::size_t(box.right - box.left + 1) * sizeof(uint32_t);
  for (int32_t y = box.top; y <= box.bottom; ++y) {
    const int32_t at = y * FRAME_WIDTH + box.left;
    std::memcpy(show.fx_canvas + at, picture + at, row_bytes);
  }
}

void object_scene(Show& show, common::FrameBuffer frame, uint32_t p, int32_t t, const FrameInputs& in) {
  const ShowData& data = *show.data;
  const int32_t d0 = t - in.heard(HEARD_OBJECT_RISE);
  const int32_t d1 = t - in.heard(HEARD_BOUNCE);
  const int32_t d2 = t - in.heard(HEARD_NOISE_SLIDE);

  restore_object_canvas(show);
  std::memset(frame.data(), 0, FRAME_BYTES);

  const ObjectPlace place = object_place(p, d0, d1, d2);
  fx3d::Matrix& m = show.scene.object_matrix;
  fx3d::matrix_reset(m);
  fx3d::matrix_translate(m, 1.5f, place.y, place.z);
  fx3d::matrix_rotate_y(m, float(t) * 0.001f);
  if (p >= 1148) fx3d::matrix_rotate_z(m, float(d2) * 0.005f);
  show.scene.silhouette = fx3d::mesh_draw(data.mesh, m, show.fx_canvas);

  const float k = p <= 1099 ? 100.0f : 120.0f;
  const int32_t gain = int32_t(std::cos(float(d0) * 0.002f) * k + 130.0f);
  fx3d::halftone_draw(frame, show.fx_canvas, gain, data.halftone);

  if (p >= 1148) {
    // The white noise slides in from the left edge, one column per 5 ms.
    const int32_t w = noise_slide_width(d2);
    const uint16_t* noise = data.pictures[PIC_WHITENOISE].rgb565();
    for (int r = 0; r < FRAME_HEIGHT; ++r)
      std::memcpy(frame.data() + r * FRAME_WIDTH, noise + r * FRAME_WIDTH + (FRAME_WIDTH - w),
                  std::size_t(w) * sizeof(uint16_t));
  }
}

// ---- 1200 and on: branches, then the last image in dots ----
void closing_block(Show& show, common::FrameBuffer frame, uint32_t p, int32_t t, const FrameInputs& in) {
  const ShowData& data = *show.data;
  SceneState& s = show.scene;
  if (uint32_t(t - s.branch_time) > uint32_t(BRANCH_PERIOD_MS)) {
    fx2d::grow_branches(show.branches, common::as_frame(show.branch_canvas), data.pictures[PIC_HEART], show.rng);
    s.branch_time = t;
  }
  if (p <= 1339) {
    std::memcpy(frame.data(), show.branch_canvas, FRAME_BYTES);
    return;
  }
  std::memcpy(frame.data(), data.pictures[PIC_NOISE].pixels, FRAME_BYTES);
  const int32_t since = t - in.heard(HEARD_LAST_IMAGE);
  const int32_t gain = int32_t(std::cos(float(since) * 0.001f) * 130.0f + 130.0f);
  fx3d::halftone_draw(frame, data.pictures[PIC_STARA_ARGB].argb32(), gain, data.halftone);
}

}  // namespace

float bounce_height(int32_t d1) {
  const float u = float(d1) * 0.001f + 1.0f;
  const float a = float(double(4.0f / ((u * u) * (u * u))) - 0.05);
  return a < 0.0f ? 0.0f : a;
}

ObjectPlace object_place(uint32_t p, int32_t d0, int32_t d1, int32_t d2) {
  if (p <= 1031) return {times_then_minus(1000 - std::min(d0, 1000), -0.01, 0.3), -20.0f};  // rises from −10.3
  if (p <= 1099) return {float(-0.3), -20.0f};
  if (p <= 1147) {
    const float bounce = bounce_height(d1) * std::sin(float(double(d1) * 0.02));
    return {float(double(bounce) - 0.3), -20.0f};
  }
  return {times_then_minus(d2, -0.01, 0.3), times_then_minus(d1, -0.002, 7.0)};
}

int32_t noise_slide_width(int32_t d2) { return std::clamp(d2 / 5, 0, FRAME_WIDTH); }

Scene scene_for_position(int32_t position) {
  Scene scene = scene_starts[0].scene;
  for (const SceneStart& s : scene_starts)
    if (uint32_t(position) >= uint32_t(s.first_position)) scene = s.scene;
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
  const uint32_t p = uint32_t(in.position);
  const int32_t t = in.frame_ticks_ms;
  const Scene scene = scene_for_position(in.position);
  // Other scenes may use fx_canvas for their own pictures.
  if (scene != Scene::object) show.scene.object_canvas_kept = false;
  switch (scene) {
    case Scene::towers: draw_towers(frame, show.data->pictures[PIC_TOWERS].rgb565(), t); break;
    case Scene::sparks: spark_scene(show, frame, p, t); break;
    case Scene::tiles: tile_scene(show, frame, p, t); break;
    case Scene::painting: painting_scene(show, frame, t, in); break;
    case Scene::crossfade: crossfade_scene(show, frame, t); break;
    case Scene::object: object_scene(show, frame, p, t, in); break;
    case Scene::branches:
    case Scene::last_image: closing_block(show, frame, p, t, in); break;
    case Scene::none: break;
  }
  return scene;
}

}  // namespace runtime
