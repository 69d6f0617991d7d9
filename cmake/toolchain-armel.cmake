# Cross build for the handheld's CPU family on Debian's armel toolchain: 32-bit ARM,
# little-endian, soft-float, code generated for the ARM920T (ARMv4T, ARM state). The target's
# SDL 1.2 and libpng come from the private sysroot that scripts/arm-sysroot.sh unpacks;
# the C and C++ libraries from the toolchain (/usr/arm-linux-gnueabi). Programs and tests run
# under qemu-arm, so CTest and gtest_discover_tests work as in a native build.
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armel.cmake \
#         -DVK_ARM_SYSROOT=<dir from arm-sysroot.sh>     (default: <build>/sysroot)
# Debian's armel libraries are built for ARMv5TE, newer than the handheld's core: binaries
# from here are not for the device (toolchain-handheld.cmake is).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

if(NOT VK_ARM_SYSROOT)
  set(VK_ARM_SYSROOT "${CMAKE_BINARY_DIR}/sysroot")
endif()
set(VK_ARM_SYSROOT "${VK_ARM_SYSROOT}" CACHE PATH "armel sysroot made by scripts/arm-sysroot.sh")
# try_compile projects read this file again; they must see the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VK_ARM_SYSROOT)
if(NOT EXISTS "${VK_ARM_SYSROOT}/usr/include/SDL/SDL.h")
  message(FATAL_ERROR "No armel sysroot in ${VK_ARM_SYSROOT}: run scripts/arm-sysroot.sh ${VK_ARM_SYSROOT}")
endif()

set(VK_ARM_FLAGS "-march=armv4t -marm -mtune=arm920t -mfloat-abi=soft")
set(CMAKE_C_FLAGS_INIT "${VK_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VK_ARM_FLAGS}")

set(VK_ARM_LIBDIRS "${VK_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi:${VK_ARM_SYSROOT}/lib/arm-linux-gnueabi:${VK_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pulseaudio")
# The sysroot's libraries pull in others (libSDL: ALSA, PulseAudio, X11); the linker
# finds them there to check the program has no undefined symbol left.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${VK_ARM_LIBDIRS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${VK_ARM_LIBDIRS}")
# ARMv4T and ARMv5 have no 64-bit atomic instructions: 8-byte atomics (std::atomic<int64_t>,
# UBSan's runtime) are calls into libatomic.
set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")

# Headers and libraries of the target only from the sysroot; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${VK_ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (SDL) reads the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VK_ARM_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${VK_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${VK_ARM_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# qemu-arm runs every target program: -L for the toolchain's dynamic loader and C library,
# LD_LIBRARY_PATH (for the target only) for the sysroot's libraries. The ARM926 (ARMv5TE)
# is the oldest core qemu offers that runs Debian's armel libraries; qemu's default core is
# far newer and would accept instructions that neither it nor the handheld has.
find_program(VK_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VK_QEMU_ARM};-cpu;arm926;-L;/usr/arm-linux-gnueabi;-E;LD_LIBRARY_PATH=${VK_ARM_LIBDIRS}")
