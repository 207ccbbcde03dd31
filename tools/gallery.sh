#!/usr/bin/env bash
# gallery.sh: the preview gallery of every factory program, a screenshot of its page, and the
# gallery's own check, for people to look at and listen to.
#
#   tools/gallery.sh [--build BUILD] [--programs N] [--max-seconds S] [--height PX] [OUT_DIR]
#
# OUT_DIR (default build/gallery) receives what `nevikhost render --all-factory` writes (index.html,
# one folder per program with its renders, spectrogram, decay plot and figures, figures.tsv) and
#   screenshot.png   the top of index.html (1280 x PX pixels, default 2400) as headless Chromium
#                    draws it from the file system
# and the check of the reduced gallery's ctest runs over it (tests/tools/check_gallery.py
# --check-only: every program listed, every file present and decodable).
#
# --build BUILD      native build tree with NevikVerb and nevikhost (default build/gallery-release,
#                    configured Release without tests when new: the renders take minutes in a
#                    sanitizer build)
# --programs N       only N programs spread over the library (default: every one)
# --max-seconds S    no render longer than S seconds (default: full lengths)
# --height PX        height of the screenshot
# Chromium, espeak-ng and sox come from Debian (tools/setup-debian.sh --chromium installs all three).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/gallery-release"
out="$root/build/gallery"
height=2400
limits=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --programs|--max-seconds) limits+=("$1" "$2"); shift 2 ;;
    --height) height="$2"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    -*) echo "gallery.sh: unknown option $1" >&2; exit 2 ;;
    *) out="$1"; shift ;;
  esac
done
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

for program in chromium espeak-ng sox; do
  if ! command -v "$program" >/dev/null; then
    echo "== installing chromium, espeak-ng and sox from Debian"
    bash "$root/tools/setup-debian.sh" --chromium
    break
  fi
done

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEVIK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target NevikVerb nevikhost
host="$build/tools/nevikhost/nevikhost"
plugin="$build/source/plugin/NevikVerb.so"

echo "== rendering the gallery into $out"
rm -rf "$out"
start=$SECONDS
"$host" render --all-factory "$out" "${limits[@]}" "$plugin" | grep -v '^program: '
echo "gallery: $((SECONDS - start)) s, $(du -sh "$out" | cut -f1)"

echo "== screenshot"
# Headless Chromium as root needs --no-sandbox; the profile is thrown away afterwards.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile" \
  --window-size=1280,"$height" --virtual-time-budget=10000 \
  --screenshot="$out/screenshot.png" "file://$out/index.html" 2>/dev/null
[ -s "$out/screenshot.png" ] || { echo "gallery.sh: Chromium wrote no screenshot" >&2; exit 1; }
echo "wrote $out/screenshot.png"

echo "== check"
python3 "$root/tests/tools/check_gallery.py" --check-only --host "$host" --out "$out"
