#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run Korvanet Migration (only those missing).
# With the argument "windows": those of the Windows build instead (cross compiler, Wine, the tools that
# build the libraries from Debian's source packages).
set -euo pipefail

paquets=(
  cmake ninja-build g++ pkg-config git
  # the compiler cache kept across runs (outils/tester.sh)
  ccache
  libsodium-dev libssl-dev librust-blake3-dev nlohmann-json3-dev libfmt-dev libicu-dev libpcre2-dev
  libimgui-dev libglfw3-dev librsvg2-dev libstb-dev
  googletest libgtest-dev libgmock-dev
  xvfb xauth fonts-dejavu-core
  # the X resources of the display-scale screenshots (xprop)
  x11-utils
  # keys sent to the window for screenshots taken by hand (xdotool)
  xdotool
  b3sum python3-cryptography python3-argon2 python3-spake2 rsync
  iproute2 util-linux procps
  # a small exFAT disk mounted through FUSE, for the file times on such a key
  exfatprogs exfat-fuse
  # system error texts in French (glibc's translations and the fr_FR.UTF-8 locale the tests use)
  locales libc-l10n
  # headless rendering check of the printable pages
  chromium
)
if [ "${1:-}" = windows ]; then
  paquets=(
    cmake ninja-build make pkg-config dpkg-dev autoconf automake libtool ccache
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine wine64 librust-blake3-dev nlohmann-json3-dev libstb-dev googletest
    # the icons' masks drawn at build time by this machine's librsvg, and the faces built into the program
    g++ librsvg2-dev fonts-dejavu-core
  )
fi

manquants=()
for p in "${paquets[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    manquants+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#manquants[@]} -ne 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${manquants[@]}"
fi

# The French locale, kept in /etc/locale.gen so that a later locale-gen keeps it too.
if ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf8'; then
  "${sudo_cmd[@]}" sed -i 's/^# *\(fr_FR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen
fi
