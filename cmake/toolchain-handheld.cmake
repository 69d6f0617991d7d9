# Cross build of the programs the handheld itself runs: static ARMv4T programs for its own
# Linux 2.4 kernel, made with the ARMv4T runtime's compiler and newlib
# (cmake/toolchain-armv4t.cmake) and, in place of semihosting, our own start file and system
# calls through the kernel's old ARM system-call interface (tools/armv4t/linux_start.S and
# linux_system.c). No toolchain or library of the device is needed, nor any SDL: the
# programs reach the framebuffer, the sound device and the buttons themselves
# (src/runtime/host_handheld.cpp, src/music/audio_handheld.cpp). They run under
# `qemu-arm -cpu ti925t` as on the device. scripts/handheld builds them:
#   cmake -S . -B build-handheld -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-handheld.cmake \
#         -DVK_ARMV4T_DEPS=<prefix of zlib and libpng> -DVK_NATIVE_BUILD_DIR=<native build> \
#         -DVK_DATA_DIR=<native build>/data -DVK_BUILD_TESTS=OFF -DVK_BUILD_BENCH=OFF
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-armv4t.cmake)

# The start file is ours (no crt0, no semihosting library); the link is newlib's C library,
# libstdc++ and libgcc as before, static as every program of this compiler is. CMake's
# compiler checks link no program: there is no start file until the project adds one.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostartfiles")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The POSIX headers newlib lacks and the system layer provides (sys/mman.h, sys/ioctl.h).
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/../tools/armv4t/include)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/../tools/armv4t/include)

# Still no SDL and no threads (VK_BARE_METAL), but a kernel: the handheld's programs.
set(VK_HANDHELD ON)
