#!/usr/bin/env bash
# Builds zlib, libpng and the Speex DSP resampler for the browser build with emcc, from
# Debian's source packages:
#   scripts/web-deps.sh PREFIX
# leaves PREFIX/include (zlib.h, png.h, speex/speex_resampler.h, ...) and PREFIX/lib (libz.a,
# libpng.a, libspeexdsp.a).
# DEPS_CC, DEPS_AR and DEPS_CFLAGS name another compiler, archiver and code generation
# (default emcc, emar, none): scripts/armv4t-deps.sh builds the same libraries for the
# handheld's core with the bare-metal toolchain (it uses zlib and libpng).
# emcc's own ports of the first two would be downloaded from their upstream sites, which this
# build does not reach, so the sources come from the Debian archive through a private apt
# state (nothing of the host's apt state is touched) and are compiled here, once: a second
# run with the same packages, compiler and flags does nothing. Needs network on the first run.
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 PREFIX" >&2; exit 2; }
prefix=$(realpath -m "$1")
source_packages=(zlib libpng1.6 speexdsp)
cc=${DEPS_CC:-emcc}
ar=${DEPS_AR:-emar}
read -ra target_flags <<< "${DEPS_CFLAGS:-}"

stamp="$prefix/.complete"
work="$prefix.src"

. "$(dirname "$0")/private-apt.sh"
# $1: with the security archive (1) or the main archive only (0)
write_sources() { PRIVATE_APT_NO_SECURITY=$((1 - $1)) private_apt_setup "$work" deb-src; }

# What the stamp's first line must say for the libraries there to be this build's: the
# packages, and the compiler and flags they were built with (two builds use this script).
made_by="${source_packages[*]} $cc ${DEPS_CFLAGS:-}"
if [[ -f "$stamp" && "$(head -n 1 "$stamp")" == "$made_by" ]]; then
  exit 0
fi

rm -rf "$work"
mkdir -p "$work/dl"
write_sources 1
apt-get "${apt_opts[@]}" update >/dev/null
want=""
for p in "${source_packages[@]}"; do
  v=$(apt-cache "${apt_opts[@]}" showsrc --only-source "$p" | sed -n 's/^Version: //p' | sort -V | tail -n 1)
  [[ -n "$v" ]] || { echo "no source package $p in the archive" >&2; exit 1; }
  want+="$p=$v "
done

# Download and unpack (without building) each package. The security archive does not always
# carry every file of an update's source (an unchanged upstream tarball stays in the main
# archive): then the main archive's version serves.
rm -rf "$work/dl" "$prefix"
mkdir -p "$work/dl"
for p in "${source_packages[@]}"; do
  if ! (cd "$work/dl" && apt-get "${apt_opts[@]}" source --only-source "$p" >/dev/null 2>&1); then
    write_sources 0
    apt-get "${apt_opts[@]}" update >/dev/null
    (cd "$work/dl" && apt-get "${apt_opts[@]}" source --only-source "$p" >/dev/null)
    write_sources 1
    apt-get "${apt_opts[@]}" update >/dev/null
  fi
done

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$prefix/include" "$prefix/lib" "$work/obj"
cflags=(-O2 -DNDEBUG "${target_flags[@]}")

# zlib: the library's sources, no configure step needed for a static library.
zdir=$(find "$work/dl" -maxdepth 1 -type d -name 'zlib-*' | head -n 1)
zsrc=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees
      uncompr zutil)
objs=()
for f in "${zsrc[@]}"; do
  "$cc" "${cflags[@]}" -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$zdir/$f.c" -o "$work/obj/z_$f.o"
  objs+=("$work/obj/z_$f.o")
done
"$ar" rcs "$prefix/lib/libz.a" "${objs[@]}"
cp "$zdir/zlib.h" "$zdir/zconf.h" "$prefix/include/"

# libpng: the library's sources with the configuration its release ships ready-made.
pdir=$(find "$work/dl" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
cp "$pdir/scripts/pnglibconf.h.prebuilt" "$pdir/pnglibconf.h"
psrc=(png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
      pngwtran pngwutil)
objs=()
for f in "${psrc[@]}"; do
  "$cc" "${cflags[@]}" -I"$prefix/include" -DPNG_ARM_NEON_OPT=0 -c "$pdir/$f.c" -o "$work/obj/png_$f.o"
  objs+=("$work/obj/png_$f.o")
done
"$ar" rcs "$prefix/lib/libpng.a" "${objs[@]}"
cp "$pdir/png.h" "$pdir/pngconf.h" "$pdir/pnglibconf.h" "$prefix/include/"

# speexdsp: only its resampler (the page's sound at whatever rate the device runs), in floating
# point; the one header its configure step would write holds the sized integer types.
sdir=$(find "$work/dl" -maxdepth 1 -type d -name 'speexdsp-*' | head -n 1)
sed -e 's/@INCLUDE_STDINT@/#include <stdint.h>/' -e 's/@SIZE16@/int16_t/' -e 's/@USIZE16@/uint16_t/' \
    -e 's/@SIZE32@/int32_t/' -e 's/@USIZE32@/uint32_t/' \
    "$sdir/include/speex/speexdsp_config_types.h.in" > "$sdir/include/speex/speexdsp_config_types.h"
"$cc" "${cflags[@]}" -DFLOATING_POINT -DEXPORT= -I"$sdir/include" -c "$sdir/libspeexdsp/resample.c" \
     -o "$work/obj/speex_resample.o"
"$ar" rcs "$prefix/lib/libspeexdsp.a" "$work/obj/speex_resample.o"
mkdir -p "$prefix/include/speex"
cp "$sdir/include/speex/speex_resampler.h" "$sdir/include/speex/speexdsp_types.h" \
   "$sdir/include/speex/speexdsp_config_types.h" "$prefix/include/speex/"

printf '%s\n%s\n' "$made_by" "$want" > "$stamp"
rm -rf "$work"
echo "zlib, libpng and the resampler: ${want}built with $cc into $prefix"
