#!/usr/bin/env bash
# Fetches and unpacks Debian's source packages of the third-party libraries into a folder of the
# build tree (cmake/NevikDependencies.cmake runs this at configure time):
#   <dest>/zlib        zlib, with contrib/minizip (what Debian's minizip package is built from)
#   <dest>/libpng1.6   libpng
# Idempotent: a package whose folder carries the .complete stamp is left alone. Needs deb-src
# entries (tools/setup-debian.sh enables them) and network access on the first run.
#
# Usage: cmake/windows-deps.sh <dest> [source-package...]
set -euo pipefail

dest=${1:?usage: windows-deps.sh <dest> [source-package...]}
shift
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(zlib libpng1.6)
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

fetch() {
  local pkg=$1 work=$2
  # The candidate first; when a mirror lacks it (security updates are sometimes missing from
  # mirrors), every other version apt knows, newest first.
  (cd "$work" && apt-get source --download-only -qq "$pkg" >/dev/null 2>&1) && return 0
  local versions
  versions=$(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | sort -r -V)
  for v in $versions; do
    rm -f "$work"/*
    (cd "$work" && apt-get source --download-only -qq "$pkg=$v" >/dev/null 2>&1) && return 0
  done
  return 1
}

for pkg in "${packages[@]}"; do
  target="$dest/$pkg"
  [ -f "$target/.complete" ] && continue
  work="$dest/.download-$pkg"
  rm -rf "$work" "$target"
  mkdir -p "$work"
  if ! fetch "$pkg" "$work"; then
    echo "windows-deps.sh: cannot download the Debian source package '$pkg' (deb-src entries and network needed)" >&2
    exit 1
  fi
  dsc=$(ls "$work"/*.dsc | head -n 1)
  dpkg-source --no-check -x "$dsc" "$target" >/dev/null
  touch "$target/.complete"
  rm -rf "$work"
  rm -f "$dest/${pkg}"_*.orig.tar.* "$dest/${pkg}"_*.debian.tar.* "$dest/${pkg}"_*.dsc
done
