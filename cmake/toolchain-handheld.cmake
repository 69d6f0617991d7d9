# Cross build for the handheld itself, with the handheld's own toolchain and its own SDL 1.2
# and libpng (C library and libraries built for its ARM920T core). Not used by CI: the ARM
# job (toolchain-armel.cmake) runs Debian's armel libraries, which need a newer core.
#   cmake -S . -B build-handheld -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-handheld.cmake \
#         -DVK_HANDHELD_PREFIX=/opt/handheld/bin/arm-linux- \
#         -DVK_HANDHELD_SYSROOT=/opt/handheld/sysroot \
#         -DVK_DATA_DIR=<native build>/data -DVK_BUILD_BENCH=OFF -DVK_BUILD_TESTS=OFF
# Variables:
#   VK_HANDHELD_PREFIX    path and prefix of the tools: <prefix>gcc, <prefix>g++ (required).
#                         The show is C++20: the compiler must be GCC 10 or newer.
#   VK_HANDHELD_SYSROOT   the device's root: usr/include/SDL/SDL.h, usr/include/png.h and
#                         their libraries under usr/lib or lib (required).
#   VK_HANDHELD_FLAGS     code generation; default the ARM920T: ARMv4T, ARM state, no FPU.
#   VK_HANDHELD_EMULATOR  optional runner for tests built here (e.g. "qemu-arm;-cpu;ti925t;
#                         -L;<sysroot>"), since qemu's ti925t is an ARMv4T core.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(VK_HANDHELD_PREFIX "${VK_HANDHELD_PREFIX}" CACHE STRING "Tool prefix, e.g. /opt/handheld/bin/arm-linux-")
set(VK_HANDHELD_SYSROOT "${VK_HANDHELD_SYSROOT}" CACHE PATH "The device's root with SDL 1.2 and libpng")
set(VK_HANDHELD_FLAGS "-march=armv4t -marm -mtune=arm920t -mfloat-abi=soft"
    CACHE STRING "Code generation for the device's core")
set(VK_HANDHELD_EMULATOR "" CACHE STRING "Runner for target programs (optional)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VK_HANDHELD_PREFIX VK_HANDHELD_SYSROOT VK_HANDHELD_FLAGS)
if(NOT VK_HANDHELD_PREFIX OR NOT VK_HANDHELD_SYSROOT)
  message(FATAL_ERROR "Set VK_HANDHELD_PREFIX and VK_HANDHELD_SYSROOT (see ${CMAKE_CURRENT_LIST_FILE})")
endif()

set(CMAKE_C_COMPILER "${VK_HANDHELD_PREFIX}gcc")
set(CMAKE_CXX_COMPILER "${VK_HANDHELD_PREFIX}g++")
set(CMAKE_SYSROOT "${VK_HANDHELD_SYSROOT}")
set(CMAKE_C_FLAGS_INIT "${VK_HANDHELD_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VK_HANDHELD_FLAGS}")
# No 64-bit atomic instructions on ARMv4T: 8-byte atomics are libatomic calls.
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")

set(CMAKE_FIND_ROOT_PATH "${VK_HANDHELD_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SDL is found through pkg-config: the device's sdl.pc, with its paths under the sysroot.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VK_HANDHELD_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${VK_HANDHELD_SYSROOT}/usr/lib/pkgconfig:${VK_HANDHELD_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

if(VK_HANDHELD_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VK_HANDHELD_EMULATOR}")
endif()
