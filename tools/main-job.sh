#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the plug-in and our host, and renders the demo through the
# plug-in: out/demo.wav (native Linux NevikVerb.so) and out/demo-win64.wav (Windows x86_64
# NevikVerb.dll under wine64). Also prints what the host sees of each plug-in.
# Usage: bash tools/main-job.sh [INPUT.wav]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
input=${1:-}

bash tools/setup-debian.sh

jobs=$(nproc)
mkdir -p build out
cmake -S . -B build/main-linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEVIK_BUILD_TESTS=OFF >build/main-linux.configure.log
cmake --build build/main-linux -j"$jobs" --target NevikVerb nevikhost
cmake -S . -B build/main-win64 -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEVIK_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake >build/main-win64.configure.log
cmake --build build/main-win64 -j"$jobs" --target NevikVerb nevikhost

linux_host=build/main-linux/tools/nevikhost/nevikhost
linux_plugin=build/main-linux/source/plugin/NevikVerb.so
win_host=build/main-win64/tools/nevikhost/nevikhost.exe
win_plugin=build/main-win64/source/plugin/NevikVerb.dll

echo "== native Linux plug-in"
"$linux_host" info "$linux_plugin"
echo "== Windows x86_64 plug-in under wine64"
bash tools/run-wine.sh build/main-win64 "$win_host" info "$win_plugin"

if "$linux_host" --help 2>&1 | grep -q render; then
  render_args=(--rate 48000 --block 512 --tail 4)
  [ -n "$input" ] && render_args+=(--input "$input")
  "$linux_host" render "${render_args[@]}" --output out/demo.wav "$linux_plugin"
  bash tools/run-wine.sh build/main-win64 "$win_host" render "${render_args[@]}" --output out/demo-win64.wav "$win_plugin"
  echo "wrote out/demo.wav and out/demo-win64.wav"
fi
