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

}  // namespace runtime
