# Sourced by the scripts that fetch Debian packages for another build (the ARM sysroot's
# binaries, the browser build's sources) without touching the host's apt or dpkg state.
#   private_apt_setup WORK TYPE   writes WORK's sources (TYPE deb or deb-src; the security
#                                 archive too unless PRIVATE_APT_NO_SECURITY=1) and sets
#                                 apt_opts, the options that keep apt inside WORK
# Mirrors: VK_DEBIAN_MIRROR and VK_DEBIAN_SECURITY_MIRROR, else Debian's own.

private_apt_setup() {
  local work=$1 type=$2
  local codename mirror security_mirror keyring
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mirror=${VK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  security_mirror=${VK_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mkdir -p "$work"/{etc/sources.list.d,etc/preferences.d,state/lists/partial,cache/archives/partial}
  [[ -f "$work/state/status" ]] || : > "$work/state/status"
  {
    printf 'Types: %s\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n' \
           "$type" "$mirror" "$codename" "$codename" "$keyring"
    if [[ "${PRIVATE_APT_NO_SECURITY:-0}" != 1 ]]; then
      printf '\nTypes: %s\nURIs: %s\nSuites: %s-security\nComponents: main\nSigned-By: %s\n' \
             "$type" "$security_mirror" "$codename" "$keyring"
    fi
  } > "$work/etc/sources.list.d/debian.sources"
  apt_opts=(-q -o Dir::State="$work/state" -o Dir::State::status="$work/state/status"
            -o Dir::Cache="$work/cache" -o Dir::Etc::SourceList=/dev/null
            -o Dir::Etc::SourceParts="$work/etc/sources.list.d"
            -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts="$work/etc/preferences.d"
            -o APT::Sandbox::User=root -o Debug::NoLocking=true)
}
