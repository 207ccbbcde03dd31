#!/usr/bin/env bash
# editor-screens.sh: pictures of every editor page, edit tab and sub-page at display scales 1 and 1.2,
# for people to look at.
#
#   tools/editor-screens.sh [--native BUILD] [--win64 BUILD] [--only native] [--only wine]
#                           [--scale S]... [OUT_DIR]
#
# OUT_DIR (default build/screens) receives, for each screen and scale (1.0, 1.2): the pages
# summary, editor (the ALGO tab's Config), library, calculator, information, settings; the edit
# tabs and their sub-pages editor-algo-delays, editor-algo-config, editor-matrix,
# editor-filter-linear, editor-filter-nonlinear, editor-mod-lfo1, editor-mod-lfo2,
# editor-mod-env-general, editor-mod-env-decay, editor-mod-env-output, editor-io-inputs,
# editor-io-outputs:
#   native-s<scale>-<page>.png   the editor drawn natively offscreen (OSMesa) by editor_screens,
#                                bound to a stand-in instance (tests/support/editor/editor_stand_in.h);
#                                the scale is written to a private settings folder
#   wine-s<scale>-<page>.png     the Windows x86_64 plug-in's editor window under wine64 and Xvfb
#                                (`nevikhost edit`), each screen from a fresh editor by clicks on
#                                the page icon, the tab button and the sub-page buttons; the
#                                scale is the registry value HKCU\Software\Nevikcode\Nevikverb
#                                "Editor:DisplayScale" (REG_SZ) of the build's display prefix,
#                                set for the run and put back as it was afterwards
# In both the pointer ends right of the page icons, so that no widget shows its hover colour.
#
# --native BUILD   native build tree (default build/linux), configured when new
# --win64 BUILD    Windows x86_64 build tree (default build/win64), configured with the MinGW
#                  toolchain when new; its plug-in and nevikhost take several minutes to build
# --only WHICH     only the native or only the wine pictures
# --scale S        only display scale S (repeatable; default 1 and 1.2): each wine picture takes
#                  a wine start, so a look at one scale takes half the time
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="$root/build/linux"
win64="$root/build/win64"
only=""
chosen_scales=()
out="$root/build/screens"
while [ $# -gt 0 ]; do
  case "$1" in
    --native) native="$2"; shift 2 ;;
    --win64) win64="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --scale) chosen_scales+=("$2"); shift 2 ;;
    -*) echo "usage: editor-screens.sh [--native BUILD] [--win64 BUILD] [--only native|wine] [--scale S]... [OUT_DIR]" >&2; exit 2 ;;
    *) out="$1"; shift ;;
  esac
done
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }

scales=(1 1.2)
if [ ${#chosen_scales[@]} -gt 0 ]; then scales=("${chosen_scales[@]}"); fi
# screen name and the clicks that show it in a fresh editor, in page-area units (x from the left,
# y up from the top of the header strip): page icons at x 30.5, the Editor page's tab buttons at
# x 1.5 (ALGO 6.5, MATR 5.5, FILT 4.5, MOD 3.5, I/O 2.5), sub-page buttons at y 11 (as in
# tests/editor/editor_screens.cpp, which shows the same screens natively)
editor=30.5,10.5
screens=(
  "summary:"
  "editor:$editor"
  "editor-algo-delays:$editor 9,11"
  "editor-algo-config:$editor 9,11 5,11"
  "editor-matrix:$editor 1.5,5.5"
  "editor-filter-linear:$editor 1.5,4.5"
  "editor-filter-nonlinear:$editor 1.5,4.5 9,11"
  "editor-mod-lfo1:$editor 1.5,3.5"
  "editor-mod-lfo2:$editor 1.5,3.5 6,11"
  "editor-mod-env-general:$editor 1.5,3.5 8,11"
  "editor-mod-env-decay:$editor 1.5,3.5 8,11 24.5,11"
  "editor-mod-env-output:$editor 1.5,3.5 8,11 27.5,11"
  "editor-io-inputs:$editor 1.5,2.5"
  "editor-io-outputs:$editor 1.5,2.5 10.5,11"
  "library:30.5,8.5"
  "library-user:30.5,8.5 11.5,11"
  "calculator:30.5,6.5"
  "information:30.5,4.5"
  "settings:30.5,2.5"
)
settings_key='HKCU\Software\Nevikcode\Nevikverb'
scale_value='Editor:DisplayScale'

# The wine part runs in one X server: the first wine call restarts the prefix's server and
# services on it (--display), the later ones find them running. The registry value is put back
# when the shell that runs this exits.
wine_part() {  # wine_part WIN64_BUILD OUT_DIR   (DISPLAY set)
  local build=$1 folder=$2
  local host="$build/tools/nevikhost/nevikhost.exe" plugin="$build/source/plugin/NevikVerb.dll"
  wine=("$root/tools/run-wine.sh" --prefix "$build/wineprefix-display")
  saved=$("${wine[@]}" --display reg query "$settings_key" /v "$scale_value" 2>/dev/null | tr -d '\r' |
          awk -v v="$scale_value" '$1 == v && $2 == "REG_SZ" { $1 = ""; $2 = ""; sub(/^ +/, ""); print; found = 1 }
                                   END { if (!found) print "<none>" }') || saved="<none>"
  restore() {  # the value as it was, or none
    if [ "$saved" = "<none>" ]; then
      "${wine[@]}" reg delete "$settings_key" /v "$scale_value" /f >/dev/null 2>&1 || true
    else
      "${wine[@]}" reg add "$settings_key" /v "$scale_value" /t REG_SZ /d "$saved" /f >/dev/null
    fi
  }
  trap restore EXIT
  local scale u label entry name point moveX moveY
  for scale in "${scales[@]}"; do
    "${wine[@]}" reg add "$settings_key" /v "$scale_value" /t REG_SZ /d "$scale" /f >/dev/null
    u=$(awk -v s="$scale" 'BEGIN { print 20 * s }')
    label=$(awk -v s="$scale" 'BEGIN { printf "%.1f", s }')
    # pointer at rest: a quarter unit in from the top-right corner
    moveX=$(awk -v u="$u" 'BEGIN { printf "%d", 32 * u - 0.25 * u }')
    moveY=$(awk -v u="$u" 'BEGIN { printf "%d", 0.25 * u }')
    for entry in "${screens[@]}"; do
      name=${entry%%:*}
      local input=()
      for point in ${entry#*:}; do
        # window pixels from the top left: x = ux u; y = 16u - (4u + uy u)
        input+=(--click "$(awk -v u="$u" -v p="$point" 'BEGIN { split(p, c, ","); printf "%d,%d", c[1] * u, (12 - c[2]) * u }')")
      done
      "${wine[@]}" "$host" --seconds 1.5 "${input[@]}" --move "$moveX,$moveY" \
        edit "$plugin" "$folder/wine-s$label-$name.png" | tr -d '\r' | grep -E '^(screenshot|open\.0|renderer):' |
        sed "s/^/wine-s$label-$name: /"
    done
  done
}

case "${only:-}" in ""|native|wine) ;; *) echo "editor-screens.sh: --only native or --only wine" >&2; exit 2 ;; esac
out=$(absolute "$out")
native=$(absolute "$native")
win64=$(absolute "$win64")
mkdir -p "$out"

if [ "$only" != wine ]; then
  if [ ! -f "$native/build.ninja" ]; then
    cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$native" --target editor_screens -j 2
  "$native/tests/editor/editor_screens" "$out" "${scales[@]}"
fi

if [ "$only" != native ]; then
  if [ ! -f "$win64/build.ninja" ]; then
    cmake -S "$root" -B "$win64" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake"
  fi
  cmake --build "$win64" --target NevikVerb nevikhost -j 2
  if [ -n "${DISPLAY:-}" ]; then
    wine_part "$win64" "$out"
  else
    # once more, wine only, inside an X server of its own
    scale_args=()
    for scale in "${scales[@]}"; do scale_args+=(--scale "$scale"); done
    xvfb-run -a bash "${BASH_SOURCE[0]}" --only wine --native "$native" --win64 "$win64" "${scale_args[@]}" "$out"
  fi
fi
echo "editor screens in $out"
