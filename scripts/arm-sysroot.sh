#!/usr/bin/env bash
# Builds the private armel sysroot of the ARM job: the target's SDL 1.2, libpng and zlib,
# headers and libraries, unpacked from Debian's armel packages into one directory.
#   scripts/arm-sysroot.sh DIR
# The C and C++ libraries are not in it: the cross toolchain brings them
# (/usr/arm-linux-gnueabi). Installing armel packages through dpkg multiarch does not work
# on Debian 12 (its armel builds lag the amd64 security updates, so the versions clash), so
# this downloads the packages with a private apt state (nothing of the host's apt or dpkg
# state is touched, no architecture is added) and unpacks them with dpkg-deb -x.
# A second run with the same package list does nothing. Needs network on the first run.
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 SYSROOT_DIR" >&2; exit 2; }
sysroot=$1
arch=armel

# What linking and running need. The runtime packages come with their dependencies; the
# -dev packages only for their headers, .so links and .pc files (their own dependencies
# are headers of SDL's back ends that our code never includes). The classic SDL 1.2.15,
# so that the ARM job runs the other SDL 1.2 than the host's compatibility layer.
runtime_packages=(libsdl1.2debian libpng16-16 zlib1g)
dev_packages=(libsdl1.2-dev libpng-dev zlib1g-dev)
# Provided by the cross toolchain; the sysroot must not bring a second copy.
toolchain_packages=(libc6 libgcc-s1 libstdc++6 libatomic1)

stamp="$sysroot/.complete"
want="${runtime_packages[*]} ${dev_packages[*]}"
if [[ -f "$stamp" && "$(head -n 1 "$stamp")" == "$want" ]]; then
  exit 0
fi

work="$sysroot.apt"
rm -rf "$sysroot" "$work"
. "$(dirname "$0")/private-apt.sh"
private_apt_setup "$work" deb
apt_opts+=(-o APT::Architecture="$arch" -o APT::Architectures::="$arch" -o APT::Install-Recommends=false)
apt-get "${apt_opts[@]}" update >/dev/null

# Mark the toolchain's libraries as installed at the archive's version, so apt neither
# downloads them nor refuses what depends on them.
for p in "${toolchain_packages[@]}"; do
  version=$(apt-cache "${apt_opts[@]}" show --no-all-versions "$p" | sed -n 's/^Version: //p' | head -n 1)
  printf 'Package: %s\nStatus: install ok installed\nArchitecture: %s\nMulti-Arch: same\nVersion: %s\n\n' \
         "$p" "$arch" "$version" >> "$work/state/status"
done

apt-get "${apt_opts[@]}" install --download-only -y "${runtime_packages[@]}" >/dev/null
(cd "$work/cache/archives" && apt-get "${apt_opts[@]}" download "${dev_packages[@]}" >/dev/null)

mkdir -p "$sysroot"
shopt -s nullglob
debs=("$work"/cache/archives/*.deb)
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$sysroot"
done

# Absolute symbolic links (a few -dev packages have them) would point into the host.
while IFS= read -r link; do
  target=$(readlink "$link")
  [[ "$target" == /* ]] && ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
done < <(find "$sysroot" -type l)

{ echo "$want"; for deb in "${debs[@]}"; do basename "$deb"; done; } > "$stamp"
rm -rf "$work"
echo "armel sysroot: ${#debs[@]} packages in $sysroot"
