// The masked sprite copy. No SDL here.
#include "fx2d/blit.h"

#include <algorithm>

namespace fx2d {

void blit_masked(common::FrameBuffer destination, const uint16_t* source, int32_t x, int32_t y, int32_t w,
                 int32_t h) {
  if (w <= 0 || h <= 0) return;
  // In 64 bits, so x + w cannot overflow for any arguments.
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + w, common::FRAME_WIDTH);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + h, common::FRAME_HEIGHT);
  if (left >= right || top >= bottom) return;

  for (int64_t row = top; row < bottom; ++row) {
    const int64_t start = row * common::FRAME_WIDTH + left;
    masked_copy(destination.data() + start, source + start, std::size_t(right - left));
  }
}

}  // namespace fx2d
