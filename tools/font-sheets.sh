#!/usr/bin/env bash
# font-sheets.sh: pictures of the editor's generated fonts, for people to look at.
#
#   tools/font-sheets.sh [BUILD_DIR]      (default build/render; configured natively when new)
#
# Writes into BUILD_DIR/font-sheets/: <name>-atlas.png, the atlas of every font map (the font
# files themselves are PNGs followed by their glyph table), and sample-sheet.png, a line of text
# in every face drawn through the draw list on an offscreen context.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/render}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target nevik_fontmaps neviklib_font_tests -j 2
out="$build/font-sheets"
mkdir -p "$out"
for font in "$build"/generated/fonts/*.png; do
  cp "$font" "$out/$(basename "$font" .png)-atlas.png"
done
NEVIK_FONT_SHEETS="$out" "$build/tests/neviklib/neviklib_font_tests" --gtest_filter=FontSheet.AllFaces >/dev/null
echo "font sheets in $out"
