// The two scenes drawn straight from pictures: parallax bands of the towers and the circle
// tiles under their mask. Pure functions of the frame time; no state.
#include <cassert>
#include <cmath>
#include <cstring>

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
  std::memcpy(dst_row + first, src_row + first, std::size_t(last - first + 1) * sizeof(uint16_t));
}

constexpr float TILE_K1 = 1.0f / 1400.0f;
constexpr float TILE_K2 = 1.0f / 1500.0f;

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
    for (int x = 0; x < FRAME_WIDTH; ++x) dst[x] = uint16_t(src[x] & m[x]);  // black cuts a hole, white keeps
  }
}

}  // namespace runtime
