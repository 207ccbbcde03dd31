#!/usr/bin/env bash
# ui-gallery.sh: renders the widget gallery twice, for people to compare:
#   natively on an offscreen OSMesa context  -> NATIVE_BUILD/ui-gallery.png
#   in a real editor window under wine64 and Xvfb (Win32 child window, WGL, timer frames, mouse
#   input as window messages)               -> WIN64_BUILD/ui-gallery.png
# Both runs give the gallery the same input and use the editor's text font (hum521n).
#
# Usage: bash tests/neviklib/ui-gallery.sh [NATIVE_BUILD [WIN64_BUILD]]   (default build/ui and
#        build/ui-win64, both configured already; the Windows one with the x86_64 toolchain)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
native=$(cd "${1:-$root/build/ui}" && pwd)
win64=$(cd "${2:-$root/build/ui-win64}" && pwd)

ninja -C "$native" nevik_fontmaps || echo "ui-gallery.sh: nevik_fontmaps failed; using the font maps already built" >&2
ninja -C "$native" neviklib_ui_tests
font="$native/generated/fonts/hum521n.png"
"$native/tests/neviklib/neviklib_ui_tests" --gtest_filter='UiGalleryTest.*' --gtest_brief=1

ninja -C "$win64" ui_gallery_win32
"$root/tools/run-wine.sh" --prefix "$win64/wineprefix-display" --display \
  "$win64/tests/neviklib/ui_gallery_win32.exe" "$font" "$win64/ui-gallery.png"

echo "native : $native/ui-gallery.png"
echo "wine64 : $win64/ui-gallery.png"
