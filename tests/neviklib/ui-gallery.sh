#!/usr/bin/env bash
# ui-gallery.sh: renders the widget gallery twice, for people to compare:
#   natively on an offscreen OSMesa context          -> NATIVE_BUILD/ui-gallery.png
#   as the editor of a plug-in (ui_gallery_plugin.dll) in `nevikhost.exe edit` under wine64 and
#   Xvfb: the plug-in's EditorWindow (Win32 child window, WGL, timer frames, keyboard hook), mouse
#   input as window messages, keys through the system input -> WIN64_BUILD/ui-gallery.png
# The native test writes its input session as nevikhost options (NATIVE_BUILD/ui-gallery-session.txt),
# so both runs get the same input; both use the editor's text font (hum521n).
#
# Usage: bash tests/neviklib/ui-gallery.sh [NATIVE_BUILD [WIN64_BUILD]]   (default build/ui and
#        build/ui-win64, both configured already; the Windows one with the x86_64 toolchain)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
native=$(cd "${1:-$root/build/ui}" && pwd)
win64=$(cd "${2:-$root/build/ui-win64}" && pwd)

ninja -C "$native" nevik_fontmaps || echo "ui-gallery.sh: nevik_fontmaps failed; using the font maps already built" >&2
ninja -C "$native" neviklib_ui_tests
"$native/tests/neviklib/neviklib_ui_tests" --gtest_filter='UiGalleryTest.*' --gtest_brief=1
mapfile -t session < "$native/ui-gallery-session.txt"

ninja -C "$win64" nevikhost ui_gallery_plugin
"$root/tools/run-wine.sh" --prefix "$win64/wineprefix-display" --display \
  "$win64/tools/nevikhost/nevikhost.exe" --seconds 1 "${session[@]}" \
  edit "$win64/tests/plugin/ui_gallery_plugin.dll" "$win64/ui-gallery.png"

echo "native : $native/ui-gallery.png"
echo "wine64 : $win64/ui-gallery.png"
