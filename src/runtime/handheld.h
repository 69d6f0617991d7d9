// The handheld's own facilities outside SDL: processor clock, sound mixer volume, and the
// hand-back to its menu program. On a desktop none of the devices exist and every routine
// quietly does nothing (return_to_menu returns).
#pragma once

#include <cstdint>

namespace runtime {

// Value written to the clock register for a processor clock in MHz: bits 15-8 hold
// M - 8 and bits 7-0 hold 0x08, with M = mhz * 3,000,000 / 7,372,800 (unsigned, truncating).
constexpr uint16_t cpu_clock_register_value(uint32_t mhz) {
  const uint32_t m = uint32_t(uint64_t{mhz} * 3000000u / 7372800u);
  return uint16_t((((m - 8) & 0xFF) << 8) | 0x08);
}
static_assert(cpu_clock_register_value(230) == 0x5508 && cpu_clock_register_value(200) == 0x4908);

// The mixer's PCM volume word: left in bits 0-7, right in bits 8-15.
constexpr int32_t mixer_volume_word(int32_t left, int32_t right) { return left + right * 256; }

// Raises the processor clock through the I/O register block. Only on the handheld itself:
// see handheld.cpp for why a desktop never touches /dev/mem.
void set_cpu_clock(uint32_t mhz);

// The mixer's PCM volume word, or 0 when the mixer device cannot be opened or read.
int32_t mixer_get_volume();

// Writes left + 256 * right to the mixer's PCM channel; errors are ignored.
void mixer_set_volume(int32_t left, int32_t right);

// Replaces the process with the handheld's menu program; returns only if that fails.
void return_to_menu();

}  // namespace runtime
