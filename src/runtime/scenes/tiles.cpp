// Circle tiles, a circle pattern scrolled under a differently spaced circle mask,
// with the greeting plates uncovered on their rows. A function of the frame time and the
// position; no state.
#include <cassert>
#include <cmath>

#include "common/block_copy.h"
#include "fx2d/blit.h"
#include "runtime/greeting_plates.h"
#include "runtime/scenes/scenes.h"
#include "runtime/timeline.h"

namespace runtime {
namespace {

using common::FRAME_HEIGHT;
using common::FRAME_WIDTH;

constexpr float TILE_K1 = 1.0f / 1400.0f;
constexpr float TILE_K2 = 1.0f / 1500.0f;

}  // namespace

void draw_circle_tiles(common::FrameBuffer frame, const common::Picture& tile, const common::Picture& mask, int32_t t) {
  // Offsets reach 31 (tile) and 33 (mask) beyond the 320 x 240 window; start-up refuses
  // smaller pictures.
  assert(tile.width >= FRAME_WIDTH + 31 && tile.height >= FRAME_HEIGHT + 31);
  assert(mask.width >= FRAME_WIDTH + 33 && mask.height >= FRAME_HEIGHT + 33);

  const float tf = float(t);
  const int32_t ox = int32_t(std::sin(tf * TILE_K1) * 42.0f + 1000.0f) % 32;
  const int32_t oy = int32_t(std::cos(tf * TILE_K2) * 32.0f + 1000.0f) % 32;
  const uint16_t* tile_px = tile.rgb565();
  const float u = float(double(t) * 0.0005);
  const float s = float(t + 500);
  const int32_t mx = int32_t(std::sin((s + std::cos(u) * 500.0f) * TILE_K2) * 40.0f + 1000.0f) % 34;
  const int32_t my = int32_t(std::cos((s + std::sin(u) * -500.0f) * TILE_K1) * 30.0f + 1000.0f) % 34;
  const uint16_t* mask_px = mask.rgb565();
  // The tile and the mask in one pass: copying the tiles first and cutting the mask in over
  // the whole frame afterwards read the frame back from memory (150 KB later, nothing of it
  // is left in the handheld's 16 KB data cache).
  for (int l = 0; l < FRAME_HEIGHT; ++l) {
    uint16_t* dst = frame.data() + l * FRAME_WIDTH;
    const uint16_t* src = tile_px + tile.width * (oy + l) + ox;
    const uint16_t* m = mask_px + mask.width * (my + l) + mx;
#if defined(__arm__) && !defined(__thumb__)
    // On the handheld's core a pixel stored straight into the frame, whose lines are not in
    // the data cache, is a write-buffer entry of its own: sixteen pixels go in one burst.
    if (reinterpret_cast<uintptr_t>(dst) % 4 == 0) {
      using Words [[gnu::may_alias]] = uint32_t;
      auto* d = reinterpret_cast<Words*>(dst);
      const auto pair = [&](int x) { return uint32_t(src[x] & m[x]) | uint32_t(src[x + 1] & m[x + 1]) << 16; };
      static_assert(FRAME_WIDTH % 16 == 0);
      for (int x = 0; x < FRAME_WIDTH; x += 16, d += 8) {
        common::store_burst(d, pair(x), pair(x + 2), pair(x + 4), pair(x + 6), pair(x + 8), pair(x + 10),
                            pair(x + 12), pair(x + 14));
      }
      continue;
    }
#endif
    for (int x = 0; x < FRAME_WIDTH; ++x) dst[x] = uint16_t(src[x] & m[x]);  // black cuts a hole, white keeps
  }
}

void tiles_scene(Show& show, common::FrameBuffer frame, const FrameInputs& in) {
  const ShowData& data = *show.data;
  draw_circle_tiles(frame, data.pictures[PIC_CIRCLE32], data.pictures[PIC_CIRCLE34], in.frame_ticks_ms);
  const uint16_t* greetz = data.pictures[PIC_GREETZ].rgb565();
  for (const GreetingPlate& g : greeting_plates)
    if (uint32_t(in.position) >= uint32_t(g.position)) fx2d::blit_masked(frame, greetz, g.x, g.y, g.w, GREETING_PLATE_H);
}

}  // namespace runtime
