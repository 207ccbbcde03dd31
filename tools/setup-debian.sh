#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian 12 machine, as root.
# Idempotent: packages already present are skipped by apt; the source packages for the
# Windows builds are fetched into the build tree only when missing (see cmake/windows-deps.sh).
#   --chromium   Chromium as well, for the screenshot of the preview gallery (tools/gallery.sh);
#                no test needs it
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  python3 build-essential cmake ninja-build pkg-config git ca-certificates dpkg-dev
  clang libclang-rt-14-dev llvm
  libgtest-dev libgmock-dev googletest libbenchmark-dev libimgui-dev
  zlib1g-dev libminizip-dev libpng-dev libfreetype-dev libsndfile1-dev libosmesa6-dev
  libx11-dev libgl-dev libxtst-dev
  fonts-adf-gillius fonts-ebgaramond fonts-ocr-b fonts-font-awesome fonts-dejavu-core
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 xvfb xauth x11-apps
  faust
  lsp-plugins-vst dragonfly-reverb-vst
  ardour
  espeak-ng sox
)
if [ "${1:-}" = --chromium ]; then
  packages+=(chromium)
fi

# Source packages (zlib, minizip, libpng for the Windows builds) need deb-src entries.
sources=/etc/apt/sources.list.d/debian.sources
if [ -f "$sources" ] && ! grep -q 'deb-src' "$sources"; then
  sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
  stamp_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ -n "${stamp_update:-}" ] || [ ! -d /var/lib/apt/lists/partial ] ; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
