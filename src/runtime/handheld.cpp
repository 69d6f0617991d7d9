// Linux device access for the handheld: the device-file table, /dev/mem for the register
// block, the OSS mixer for the volume, exec of the menu program. No SDL here.
#include "runtime/handheld.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace runtime {
namespace {

constexpr const char* DEVICE_FILES[] = {
    "/dev/fb0",            // framebuffer
    "/dev/dsp",            // sound
    "/dev/sound/mixer",    // mixer
    "/dev/mem",            // memory
    "/usr/gp2x",           // menu_folder
    "/usr/gp2x/gp2xmenu",  // menu_program
};

// OSS requests, spelled out so the build needs no sound headers.
constexpr unsigned long SOUND_MIXER_READ_PCM = 0x80044D04;
constexpr unsigned long SOUND_MIXER_WRITE_PCM = 0xC0044D04;

// Physical memory at the handheld's register addresses is harmless to touch only on the
// handheld. A desktop running as root, or a build machine running ARM programs under
// emulation, opens /dev/mem just as well, and a write there lands in whatever that machine
// keeps at the address (a read of a device register can have effects too). So the block is
// mapped only by the handheld's own programs, static ARMv4T programs for its kernel that
// nothing but the handheld and an emulator runs (VK_HANDHELD_PROGRAM), and only where the
// handheld's menu program exists beside /dev/mem (both under VK_DEVICE_ROOT in a test,
// where /dev/mem is a plain file).
bool on_the_handheld() {
#if defined(VK_HANDHELD_PROGRAM)
  return access(device_path(Device::menu_program).c_str(), F_OK) == 0;
#else
  return false;
#endif
}

}  // namespace

std::string device_path(Device device) {
  const char* root = std::getenv("VK_DEVICE_ROOT");
  return std::string(root != nullptr ? root : "") + DEVICE_FILES[static_cast<int>(device)];
}

volatile uint16_t* map_io_registers() {
  if (!on_the_handheld()) return nullptr;
  const int fd = open(device_path(Device::memory).c_str(), O_RDWR);
  if (fd < 0) return nullptr;
  void* block = mmap(nullptr, IO_BLOCK_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(IO_BLOCK_PHYS));
  // The mapping outlives the descriptor.
  close(fd);
  if (block == MAP_FAILED) return nullptr;
  return static_cast<volatile uint16_t*>(block);
}

void set_cpu_clock(uint32_t mhz) {
  volatile uint16_t* registers = map_io_registers();
  // Left mapped until the process ends, as the register block expects.
  if (registers != nullptr) registers[CLOCK_REGISTER / 2] = cpu_clock_register_value(mhz);
}

int32_t mixer_get_volume() {
  const int fd = open(device_path(Device::mixer).c_str(), O_RDONLY);
  if (fd < 0) return 0;
  int value = 0;
  if (ioctl(fd, SOUND_MIXER_READ_PCM, &value) < 0) value = 0;
  close(fd);
  return value;
}

void mixer_set_volume(int32_t left, int32_t right) {
  int value = mixer_volume_word(left, right);
  const int fd = open(device_path(Device::mixer).c_str(), O_WRONLY);
  if (fd < 0) return;
  ioctl(fd, SOUND_MIXER_WRITE_PCM, &value);
  close(fd);
}

void return_to_menu() {
  const std::string folder = device_path(Device::menu_folder);
  std::string program = device_path(Device::menu_program);
  if (chdir(folder.c_str()) != 0) return;
  char* argv[] = {program.data(), nullptr};
  execve(program.c_str(), argv, environ);
}

}  // namespace runtime
