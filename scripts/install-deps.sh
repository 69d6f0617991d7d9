#!/usr/bin/env bash
# Installs the Debian packages the show needs, where they are missing.
#   scripts/install-deps.sh          what building and playing need
#   scripts/install-deps.sh --web    also what the browser build needs (scripts/web)
#   scripts/install-deps.sh --test   also what the tests, fuzzers, the ARM jobs (armel and
#                                    ARMv4T), the instruction counts and the browser build's
#                                    tests need
#   scripts/install-deps.sh --release  also what scripts/release and scripts/release-check need
# As root it runs apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

# The picture generator letters with the condensed and serif italic DejaVu faces, which only
# fonts-dejavu-extra holds (fonts-dejavu-core has the plain ones).
packages=(build-essential cmake pkg-config libsdl1.2-compat-dev libpng-dev libfreetype-dev fonts-dejavu-extra
          googletest libgtest-dev libgmock-dev libbenchmark-dev)
# emcc and node for the browser build; dpkg-dev unpacks the zlib and libpng sources it compiles.
web_packages=(emscripten nodejs dpkg-dev debian-archive-keyring)
if [[ "${1:-}" == "--web" ]]; then
  packages+=("${web_packages[@]}")
fi
# The release: the browser build, CPack's .deb with its dependencies worked out by
# dpkg-shlibdeps (which needs file), lintian, the video's encoder, the zip, debootstrap for
# the fresh machine the release is checked on, and the ARMv4T compiler with newlib for the
# handheld's programs (scripts/handheld; its CMake toolchain names qemu-arm too).
if [[ "${1:-}" == "--release" ]]; then
  packages+=("${web_packages[@]}" file fakeroot lintian ffmpeg zip debootstrap
             gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib qemu-user)
fi
# file: the handheld programs' test names what each program is (scripts/test-handheld).
if [[ "${1:-}" == "--test" ]]; then
  packages+=(xvfb x11-utils openbox imagemagick clang libclang-rt-14-dev file
             libxmp-dev libopenmpt-dev
             g++-arm-linux-gnueabi qemu-user valgrind
             gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib
             "${web_packages[@]}" chromium)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo ${cmd[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
"${cmd[@]}"
