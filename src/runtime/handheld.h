// The handheld's own facilities: its device files (one table, see device_path), the
// processor clock and the buttons in its I/O register block, the sound mixer's volume and
// the hand-back to its menu program. On a desktop none of the devices exist and every
// routine quietly does nothing (return_to_menu returns).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/input.h"

namespace runtime {

// Every file of the device the programs open. VK_DEVICE_ROOT, when set, is put in front of
// each (a test's folder of stand-ins); nothing else reads it.
enum class Device { framebuffer, sound, mixer, memory, menu_folder, menu_program };
std::string device_path(Device device);

// Value written to the clock register for a processor clock in MHz: bits 15-8 hold
// M - 8 and bits 7-0 hold 0x08, with M = mhz * 3,000,000 / 7,372,800 (unsigned, truncating).
constexpr uint16_t cpu_clock_register_value(uint32_t mhz) {
  const uint32_t m = uint32_t(uint64_t{mhz} * 3000000u / 7372800u);
  return uint16_t((((m - 8) & 0xFF) << 8) | 0x08);
}
static_assert(cpu_clock_register_value(230) == 0x5508 && cpu_clock_register_value(200) == 0x4908);

// The I/O register block: physical 0xC0000000, 64 KB of 16-bit registers.
inline constexpr uint32_t IO_BLOCK_PHYS = 0xC0000000;
inline constexpr uint32_t IO_BLOCK_BYTES = 65536;
inline constexpr uint32_t CLOCK_REGISTER = 0x0910;  // the processor PLL
inline constexpr uint32_t GPIO_C_LEVELS = 0x1184;   // pin levels of GPIO C, D and M
inline constexpr uint32_t GPIO_D_LEVELS = 0x1186;
inline constexpr uint32_t GPIO_M_LEVELS = 0x1198;

// The buttons held, one bit per button number as the show counts them (0-7 the stick's
// eight directions from up clockwise, 8 start, 9 select, 10 L, 11 R, 12 A, 13 B, 14 X, 15 Y,
// 16 volume up, 17 volume down, 18 the stick pressed), from the three GPIO level registers,
// whose pins read 0 while their button is held: M bits 0-7 the directions, C bits 8-15 the
// eight buttons, D bit 7 volume up, bit 6 volume down, bit 11 the stick's press.
constexpr uint32_t buttons_held(uint16_t gpio_c, uint16_t gpio_d, uint16_t gpio_m) {
  const uint32_t c = uint16_t(~gpio_c), d = uint16_t(~gpio_d), m = uint16_t(~gpio_m);
  return (m & 0xFFu) | (c & 0xFF00u) | ((d >> 7) & 1u) << BUTTON_VOLUME_UP | ((d >> 6) & 1u) << BUTTON_VOLUME_DOWN |
         ((d >> 11) & 1u) << 18;
}
inline constexpr int BUTTON_COUNT = 19;

// The register block mapped for the program's life, or null: only in the handheld's own
// programs and only where the handheld's menu program exists (see handheld.cpp for why).
volatile uint16_t* map_io_registers();

// The mixer's PCM volume word: left in bits 0-7, right in bits 8-15.
constexpr int32_t mixer_volume_word(int32_t left, int32_t right) { return left + right * 256; }

// Raises the processor clock through the I/O register block where map_io_registers gives it.
void set_cpu_clock(uint32_t mhz);

// The mixer's PCM volume word, or 0 when the mixer device cannot be opened or read.
int32_t mixer_get_volume();

// Writes left + 256 * right to the mixer's PCM channel; errors are ignored.
void mixer_set_volume(int32_t left, int32_t right);

// Replaces the process with the handheld's menu program, started in its own folder;
// returns only if that fails.
void return_to_menu();

}  // namespace runtime
