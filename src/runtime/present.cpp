#include "runtime/present.h"

#include <cstring>

namespace runtime {

void copy_frame_rows(common::ConstFrameBuffer frame, uint8_t* dst, int32_t dst_pitch_bytes, int left, int top) {
  constexpr std::size_t row_bytes = common::FRAME_WIDTH * sizeof(uint16_t);
  for (int r = 0; r < common::FRAME_HEIGHT; ++r) {
    std::memcpy(dst + std::ptrdiff_t(top + r) * dst_pitch_bytes + std::ptrdiff_t(left) * 2,
                frame.data() + std::ptrdiff_t(r) * common::FRAME_WIDTH, row_bytes);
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
