#!/usr/bin/env bash
# zlib and libpng for the ARMv4T build (cmake/toolchain-armv4t.cmake): Debian's sources
# compiled with the bare-metal toolchain for the handheld's core, as the browser build
# compiles them with emcc (scripts/web-deps.sh, once per PREFIX).
#   scripts/armv4t-deps.sh PREFIX
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: $0 PREFIX" >&2; exit 2; }
DEPS_CC=arm-none-eabi-gcc DEPS_AR=arm-none-eabi-ar DEPS_CFLAGS="-marm -march=armv4t -mtune=arm920t -mfloat-abi=soft" \
  exec "$(dirname "$0")/web-deps.sh" "$1"
