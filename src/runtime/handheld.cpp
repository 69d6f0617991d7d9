// Linux device access for the handheld: /dev/mem for the clock register, the OSS mixer for
// the volume, exec of the menu program. No SDL here.
#include "runtime/handheld.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace runtime {
namespace {

constexpr const char* MEM_DEVICE = "/dev/mem";
constexpr const char* MIXER_DEVICE = "/dev/sound/mixer";
constexpr const char* MENU_DIR = "/usr/gp2x";
constexpr const char* MENU_PROGRAM = "/usr/gp2x/gp2xmenu";

constexpr off_t IO_BLOCK_PHYS = 0xC0000000;
constexpr size_t IO_BLOCK_BYTES = 65536;
constexpr size_t CLOCK_REGISTER_OFFSET = 0x910;

// OSS requests, spelled out so the build needs no sound headers.
constexpr unsigned long SOUND_MIXER_READ_PCM = 0x80044D04;
constexpr unsigned long SOUND_MIXER_WRITE_PCM = 0xC0044D04;

// Writing physical memory at a guessed address is harmless only on the machine whose
// address map it is. Everywhere else (a desktop running as root, a build machine running
// the ARM tests under emulation) /dev/mem may open fine and the write would land in
// whatever lives there. So the write is compiled for ARM only, and made only where the
// handheld's own menu directory exists.
bool on_the_handheld() {
#if defined(__arm__)
  return access(MENU_DIR, F_OK) == 0;
#else
  return false;
#endif
}

}  // namespace

void set_cpu_clock(uint32_t mhz) {
  if (!on_the_handheld()) return;
  const int fd = open(MEM_DEVICE, O_RDWR);
  if (fd < 0) return;
  void* block = mmap(nullptr, IO_BLOCK_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, IO_BLOCK_PHYS);
  if (block == MAP_FAILED) {
    close(fd);
    return;
  }
  // The device stays open and mapped until the process ends, as the register block expects.
  auto* reg = reinterpret_cast<volatile uint16_t*>(static_cast<uint8_t*>(block) + CLOCK_REGISTER_OFFSET);
  *reg = cpu_clock_register_value(mhz);
}

int32_t mixer_get_volume() {
  const int fd = open(MIXER_DEVICE, O_RDONLY);
  if (fd < 0) return 0;
  int value = 0;
  if (ioctl(fd, SOUND_MIXER_READ_PCM, &value) < 0) value = 0;
  close(fd);
  return value;
}

void mixer_set_volume(int32_t left, int32_t right) {
  int value = mixer_volume_word(left, right);
  const int fd = open(MIXER_DEVICE, O_WRONLY);
  if (fd < 0) return;
  ioctl(fd, SOUND_MIXER_WRITE_PCM, &value);
  close(fd);
}

void return_to_menu() {
  if (chdir(MENU_DIR) != 0) return;
  execl(MENU_PROGRAM, MENU_PROGRAM, static_cast<char*>(nullptr));
}

}  // namespace runtime
