#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the plug-in and our host, and renders the demo through the
# plug-in: out/demo.wav (native Linux NevikVerb.so), out/demo-lv2.wav (the LV2 bundle through
# Debian's lv2apply) and out/demo-win64.wav (Windows x86_64 NevikVerb.dll under wine64). Also prints
# what the host sees of each plug-in.
#
# Usage: bash tools/main-job.sh [INPUT.wav]
#   Without an input, a built-in test signal (an impulse, then noise) goes through the factory
#   program in slot 0 ("Ruzure ru vez Irevorizu") with a four-second tail. lv2apply renders no
#   tail of its own: its input is the same signal (or INPUT.wav) with four seconds of silence
#   appended by sox.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
input=${1:-}

bash tools/setup-debian.sh

jobs=$(nproc)
mkdir -p build out
configure() {  # configure DIR [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEVIK_BUILD_TESTS=OFF "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
}
configure build/main-linux
cmake --build build/main-linux -j"$jobs" --target NevikVerb nevikhost nevik_lv2_bundle
configure build/main-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
cmake --build build/main-win64 -j"$jobs" --target NevikVerb nevikhost

linux_host=build/main-linux/tools/nevikhost/nevikhost
linux_plugin=build/main-linux/source/plugin/NevikVerb.so
win_host=build/main-win64/tools/nevikhost/nevikhost.exe
win_plugin=build/main-win64/source/plugin/NevikVerb.dll
wine=(bash tools/run-wine.sh --prefix "$root/build/main-win64/wineprefix")

echo "== native Linux plug-in"
"$linux_host" info "$linux_plugin"
echo "== LV2 plug-in"
LV2_PATH="$root/build/main-linux/lv2" lv2info urn:nevikcode:nevikverb | sed -n '1,/Port 0:/p' | head -n -1
echo "== Windows x86_64 plug-in under wine64"
"${wine[@]}" "$win_host" info "$win_plugin"

render_args=(render --rate 48000 --block 512 --tail 4)
if [ -n "$input" ]; then
  inputs=("$input")
else
  render_args+=(--signal noise --length 1)
  inputs=()
fi
echo "== rendering the demo"
"$linux_host" "${render_args[@]}" "$linux_plugin" "${inputs[@]}" out/demo.wav
"${wine[@]}" "$win_host" "${render_args[@]}" "$win_plugin" "${inputs[@]}" out/demo-win64.wav
lv2_input=build/main-linux/demo-lv2-input.wav
if [ -n "$input" ]; then
  sox -V1 "$input" -e floating-point -b 32 "$lv2_input" pad 0 4
else
  "$linux_host" render --rate 48000 --signal noise --length 1 --tail 0 --program-slot 1 "$linux_plugin" "$lv2_input" >/dev/null
  sox -V1 "$lv2_input" "$lv2_input.padded.wav" pad 0 4 && mv "$lv2_input.padded.wav" "$lv2_input"
fi
LV2_PATH="$root/build/main-linux/lv2" lv2apply -i "$lv2_input" -o out/demo-lv2.wav urn:nevikcode:nevikverb
echo "wrote out/demo.wav, out/demo-lv2.wav and out/demo-win64.wav"
