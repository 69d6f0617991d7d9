// Rectangle painting: per frame one canvas copy, a pass over the records and one palette
// look-up per pixel. Integer arithmetic only; the float work lives in the flight tables.
#include "fx2d/paint.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstring>

#include "fx3d/flight_tables.h"

namespace fx2d {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_PIXELS;
using common::FRAME_WIDTH;

constexpr int32_t CENTRE_X = FRAME_WIDTH / 2;
constexpr int32_t CENTRE_Y = FRAME_HEIGHT / 2;
constexpr int32_t LAUNCH_STEP = 400;        // depth step of a record when its turn comes
constexpr int32_t STEP_MS = 8;              // two records are launched per step
constexpr int32_t PALETTE_WAVE_MASK = int32_t(fx3d::PALETTE_WAVE_SIZE) - 1;
static_assert((fx3d::PALETTE_WAVE_SIZE & (fx3d::PALETTE_WAVE_SIZE - 1)) == 0);

struct PaintState {
  // The canvas plus this frame's flying rectangles; rebuilt at every call.
  std::array<uint8_t, FRAME_PIXELS> work;
};

PaintState paint;

// The product is formed in 64 bits: near the nearest steps (507..511) it exceeds 32 bits,
// and wrapped it would throw a stray frame-filling rectangle up for one step.
int32_t project(int32_t v, int32_t s, int32_t centre) {
  if (s < 0 || s >= fx3d::FLIGHT_VISIBLE_STEPS) return NO_RECT;
  const int64_t scaled = (int64_t{v} - centre) * fx3d::flight_tables().depth_scale[s];
  // Only inputs far beyond any record's reach come near the int32 limits; the clamp keeps
  // them from overflowing, and such a result lies off-screen either way.
  return int32_t(std::clamp<int64_t>((scaled >> 16) + centre, INT32_MIN, INT32_MAX));
}

void land(uint8_t* canvas, const PaintRect& r, uint8_t grey) {
  blend_rect(canvas, r.x, r.y, r.x + r.w, r.y + r.h, grey);
}

}  // namespace

int32_t project_x(int32_t v, int32_t s) { return project(v, s, CENTRE_X); }
int32_t project_y(int32_t v, int32_t s) { return project(v, s, CENTRE_Y); }

void blend_rect(uint8_t* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t grey) {
  assert(canvas != nullptr);
  const int32_t top = std::max(y0, 0);
  const int32_t bottom = std::min(y1, FRAME_HEIGHT - 1);
  const int32_t left = std::max(x0, 0);
  const int32_t right = std::min(x1, FRAME_WIDTH - 1);
  if (top > bottom || left > right) return;
  const int32_t quarter = grey >> 2;
  for (int32_t y = top; y <= bottom; ++y) {
    uint8_t* row = canvas + y * FRAME_WIDTH;
    for (int32_t x = left; x <= right; ++x) row[x] = uint8_t(quarter + ((3 * row[x]) >> 2));
  }
}

void palette_map_frame(common::FrameBuffer destination, const uint8_t* source, int32_t phase) {
  assert(source != nullptr);
  assert(phase >= 0);
  const auto& tables = fx3d::flight_tables();
  for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
    // Unsigned so that even a phase near the top of the range stays a valid index.
    const uint32_t wave_index = (uint32_t(phase) + uint32_t(y)) & uint32_t(PALETTE_WAVE_MASK);
    const uint32_t* ramp = tables.palette_ramps[tables.palette_wave[wave_index]].data();
    const uint8_t* src = source + y * FRAME_WIDTH;
    uint16_t* dst = destination.data() + y * FRAME_WIDTH;
    for (int32_t x = 0; x < FRAME_WIDTH; ++x) dst[x] = uint16_t(ramp[src[x]]);
  }
}

void paint_rects(common::FrameBuffer destination, uint8_t* canvas, int32_t elapsed, int32_t phase,
                 std::span<PaintRect> rects) {
  assert(canvas != nullptr);
  assert(elapsed >= 0);
  const auto& tables = fx3d::flight_tables();
  uint8_t* work = paint.work.data();
  std::memcpy(work, canvas, paint.work.size());

  const int32_t d = elapsed / STEP_MS;
  const int32_t count = int32_t(rects.size());
  for (int32_t i = 0; i < count; ++i) {
    PaintRect& r = rects[i];
    if (r.x == NO_RECT) continue;
    const int32_t s = i / 2 - d + LAUNCH_STEP;
    const uint8_t grey = uint8_t(r.colour);
    if (s <= 0) {
      // Landed: burnt into the canvas for good and shown in this frame too, never drawn again.
      land(canvas, r, grey);
      land(work, r, grey);
      r.x = NO_RECT;
    } else if (s < fx3d::FLIGHT_VISIBLE_STEPS) {
      // In flight and near enough to see. Steps 512..2047 project to NO_RECT and steps from
      // 2048 are not launched yet; both draw nothing, so neither is projected here.
      const int32_t ox = tables.spiral_x[s];
      const int32_t oy = tables.spiral_y[s];
      blend_rect(work, project_x(r.x + ox, s), project_y(r.y + oy, s), project_x(r.x + r.w + ox, s),
                 project_y(r.y + r.h + oy, s), grey);
    }
  }

  palette_map_frame(destination, work, phase);
}

}  // namespace fx2d
