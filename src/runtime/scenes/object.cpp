// The object cut into the colour picture, shown as halftone dots; from the noise-slide row
// (HEARD_NOISE_SLIDE) on it flies at the viewer and the white noise slides in from the left.
#include <algorithm>
#include <cmath>

#include "common/block_copy.h"
#include "fx3d/halftone.h"
#include "fx3d/matrix.h"
#include "fx3d/mesh.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"

namespace runtime {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_WIDTH;

// Precision of the object's path as the show was tuned: products of the integer times in
// double precision, rounded to single; subtractions in double on that single value,
// rounded to single again.
float times_then_minus(int32_t d, double factor, double minus) {
  const float product = float(double(d) * factor);
  return float(double(product) - minus);
}

}  // namespace

float bounce_height(int32_t d1) {
  const float u = float(d1) * 0.001f + 1.0f;
  const float a = float(double(4.0f / ((u * u) * (u * u))) - 0.05);
  return a < 0.0f ? 0.0f : a;
}

ObjectPlace object_place(uint32_t p, int32_t d0, int32_t d1, int32_t d2) {
  if (p <= uint32_t(OBJECT_RISES_UNTIL))
    return {times_then_minus(1000 - std::min<int32_t>(d0, 1000), -0.01, 0.3), -20.0f};  // rises from −10.3
  if (p <= uint32_t(OBJECT_STILL_UNTIL)) return {float(-0.3), -20.0f};
  if (p <= uint32_t(OBJECT_BOUNCES_UNTIL)) {
    const float bounce = bounce_height(d1) * std::sin(float(double(d1) * 0.02));
    return {float(double(bounce) - 0.3), -20.0f};
  }
  return {times_then_minus(d2, -0.01, 0.3), times_then_minus(d1, -0.002, 7.0)};
}

int32_t noise_slide_width(int32_t d2) { return std::clamp<int32_t>(d2 / 5, 0, FRAME_WIDTH); }

void object_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  const ShowData& data = *show.data;
  ObjectState& s = show.scenes.object;
  const uint32_t p = uint32_t(in.position);
  const int32_t t = in.frame_ticks_ms;
  const int32_t d0 = t - in.heard(HEARD_OBJECT_RISE);
  const int32_t d1 = t - in.heard(HEARD_BOUNCE);
  const int32_t d2 = t - in.heard(HEARD_NOISE_SLIDE);
  const bool flies_at_viewer = p >= uint32_t(heard_positions[HEARD_NOISE_SLIDE]);

  const ObjectPlace place = object_place(p, d0, d1, d2);
  // The transform is set up afresh every frame from the frame's inputs.
  fx3d::Matrix m;
  fx3d::matrix_reset(m);
  fx3d::matrix_translate(m, 1.5f, place.y, place.z);
  fx3d::matrix_rotate_y(m, float(t) * 0.001f);
  if (flies_at_viewer) fx3d::matrix_rotate_z(m, float(d2) * 0.005f);
  // The silhouette is black cut into the picture; the dots read the picture only at their
  // cells' samples, so it is kept as the pixels it covers on the rows they sample, and the
  // picture is never copied.
  s.cover = fx3d::HalftoneCover{};
  fx3d::mesh_draw_cover(data.mesh, m, s.cover, s.mesh_scratch);

  const float k = p <= uint32_t(OBJECT_STILL_UNTIL) ? 100.0f : 120.0f;
  const int32_t gain = int32_t(std::cos(float(d0) * 0.002f) * k + 130.0f);
  fx3d::halftone_draw_cut(frame, data.pictures[PIC_STARA_ARGB].argb32(), s.cover, gain, data.halftone, s.halftone);

  if (flies_at_viewer) {
    // The white noise slides in from the left edge, one column per 5 ms.
    const int32_t w = noise_slide_width(d2);
    const uint16_t* noise = data.pictures[PIC_WHITENOISE].rgb565();
    for (int r = 0; r < FRAME_HEIGHT; ++r)
      common::block_copy16(frame.data() + r * FRAME_WIDTH, noise + r * FRAME_WIDTH + (FRAME_WIDTH - w), std::size_t(w));
  }
}

}  // namespace runtime
