# Cross build of the show's core for the handheld's own instruction set, on a C and C++
# runtime built for it: Debian's gcc-arm-none-eabi with newlib and its libstdc++, whose
# default multilib is ARMv4T, ARM state, soft float (the ARM920T's). Programs do their file
# and console input/output through semihosting (--specs=rdimon.specs), which qemu-arm serves,
# so they run under `qemu-arm -cpu ti925t`, qemu's ARMv4T core. No SDL and no threads here:
# the core libraries, the PNG loader (zlib and libpng compiled with this toolchain from
# Debian's sources by scripts/web-deps.sh) and the tests and tools that need nothing more.
#   cmake -S . -B build-armv4t -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armv4t.cmake \
#         -DVK_ARMV4T_DEPS=<prefix of zlib and libpng> -DVK_NATIVE_BUILD_DIR=<native build> \
#         -DVK_DATA_DIR=<native build>/data
# scripts/test-armv4t does all of it.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)

set(VK_ARMV4T_DEPS "${VK_ARMV4T_DEPS}" CACHE PATH "zlib and libpng built for this toolchain (include/, lib/)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VK_ARMV4T_DEPS)

# The multilib's own code generation, spelled out so that our objects are tagged as its are.
# _GNU_SOURCE: newlib hides its POSIX functions (fileno, strdup, ...) from strict C++ unless
# asked; g++ on Linux always defines it, so the sources see what they see natively.
set(VK_ARMV4T_FLAGS "-marm -march=armv4t -mtune=arm920t -mfloat-abi=soft -D_GNU_SOURCE")
set(CMAKE_C_FLAGS_INIT "${VK_ARMV4T_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VK_ARMV4T_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "--specs=rdimon.specs")

# The build's own flag for what this runtime lacks (no SDL, no threads, no processes).
set(VK_BARE_METAL ON)

set(CMAKE_FIND_ROOT_PATH "${VK_ARMV4T_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VK_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VK_QEMU_ARM};-cpu;ti925t")
