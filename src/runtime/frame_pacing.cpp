#include "runtime/frame_pacing.h"

namespace runtime {

uint32_t present_wait_ms(uint32_t last_ms, uint32_t now_ms) {
  const uint32_t since = now_ms - last_ms;
  return since < MIN_PRESENT_INTERVAL_MS ? MIN_PRESENT_INTERVAL_MS - since : 0;
}

}  // namespace runtime
