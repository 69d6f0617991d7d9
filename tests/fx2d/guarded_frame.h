// A frame with one guard row above and below it, for effect tests: any write outside the
// frame shows in the guards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/frame.h"

namespace fx2d_test {

struct GuardedFrame {
  static constexpr uint16_t GUARD = 0xA5A5;
  std::vector<uint16_t> store;
  explicit GuardedFrame(uint16_t fill) : store(common::FRAME_PIXELS + 2 * common::FRAME_WIDTH, GUARD) {
    std::fill(store.begin() + common::FRAME_WIDTH, store.end() - common::FRAME_WIDTH, fill);
  }
  common::FrameBuffer frame() { return common::FrameBuffer(store.data() + common::FRAME_WIDTH, common::FRAME_PIXELS); }
  bool guards_intact() const {
    return std::all_of(store.begin(), store.begin() + common::FRAME_WIDTH, [](uint16_t v) { return v == GUARD; }) &&
           std::all_of(store.end() - common::FRAME_WIDTH, store.end(), [](uint16_t v) { return v == GUARD; });
  }
};

}  // namespace fx2d_test
