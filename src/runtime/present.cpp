#include "runtime/present.h"

#include <array>
#include <cstring>

namespace runtime {
namespace {

// Panel column or row k shows screen column or row start + k * length / panel: the frame's
// column or row there, or -1 on the border.
template <int PANEL, int FRAME>
constexpr std::array<int16_t, PANEL> region_sources(int start, int length, int frame_start) {
  std::array<int16_t, PANEL> sources{};
  for (int k = 0; k < PANEL; ++k) {
    const int f = start + k * length / PANEL - frame_start;
    sources[std::size_t(k)] = int16_t(f >= 0 && f < FRAME ? f : -1);
  }
  return sources;
}

constexpr auto region_columns =
    region_sources<common::FRAME_WIDTH, common::FRAME_WIDTH>(display_region.x, display_region.width, CENTRED_LEFT);
constexpr auto region_rows =
    region_sources<common::FRAME_HEIGHT, common::FRAME_HEIGHT>(display_region.y, display_region.height, CENTRED_TOP);

}  // namespace

void copy_frame_rows(common::ConstFrameBuffer frame, uint8_t* dst, int32_t dst_pitch_bytes, int left, int top) {
  constexpr std::size_t row_bytes = common::FRAME_WIDTH * sizeof(uint16_t);
  for (int r = 0; r < common::FRAME_HEIGHT; ++r) {
    std::memcpy(dst + std::ptrdiff_t(top + r) * dst_pitch_bytes + std::ptrdiff_t(left) * 2,
                frame.data() + std::ptrdiff_t(r) * common::FRAME_WIDTH, row_bytes);
  }
}

void present_display_region(common::ConstFrameBuffer frame, uint16_t* panel) {
  for (int y = 0; y < common::FRAME_HEIGHT; ++y) {
    uint16_t* out = panel + std::ptrdiff_t(y) * common::FRAME_WIDTH;
    const int row = region_rows[std::size_t(y)];
    if (row < 0) {
      std::memset(out, 0, common::FRAME_WIDTH * sizeof(uint16_t));
      continue;
    }
    const uint16_t* in = frame.data() + std::ptrdiff_t(row) * common::FRAME_WIDTH;
    for (int x = 0; x < common::FRAME_WIDTH; ++x) {
      const int column = region_columns[std::size_t(x)];
      out[x] = column < 0 ? 0 : in[column];
    }
  }
}

void frame_to_rgba(common::ConstFrameBuffer frame, uint8_t* rgba) {
  for (const uint16_t p : frame) {
    const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    rgba[0] = uint8_t((r << 3) | (r >> 2));
    rgba[1] = uint8_t((g << 2) | (g >> 4));
    rgba[2] = uint8_t((b << 3) | (b >> 2));
    rgba[3] = 255;
    rgba += 4;
  }
}

}  // namespace runtime
