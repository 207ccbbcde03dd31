#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds all three builds and runs every test.
#   native Linux x86_64  : unit tests with AddressSanitizer and UndefinedBehaviorSanitizer; the
#                          threaded parts' tests (host adapter, preset library's worker, program
#                          chunks, worker threads) again with ThreadSanitizer; the plug-in without
#                          sanitizers in third-party hosts (ctest -L hosts: Ardour) and the LV2
#                          plug-in in Debian's LV2 tools (ctest -L lv2: lv2_validate, lilv, lv2apply)
#   Windows x86_64       : unit tests and host checks under wine64
#   Windows i686         : built and checked statically (exports, imports, 32-bit layouts)
# Usage: bash tools/test-all.sh            (from anywhere; build trees go to build/ in the checkout)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash tools/setup-debian.sh

jobs=$(nproc)
configure() {  # configure DIR [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
}
mkdir -p build

echo "== native Linux x86_64 (ASan + UBSan)"
configure build/test-linux -DNEVIK_SANITIZE=address,undefined
cmake --build build/test-linux -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/test-linux --output-on-failure -j"$jobs"

echo "== native Linux x86_64, threaded parts under ThreadSanitizer (host adapter, worker threads, chunks)"
configure build/test-tsan -DNEVIK_SANITIZE=thread
cmake --build build/test-tsan -j"$jobs" --target plugin_tests library_tests program_tests base_tests
for test in plugin/plugin_tests library/library_tests program/program_tests base/base_tests; do
  TSAN_OPTIONS=halt_on_error=1 "build/test-tsan/tests/$test"
done

echo "== native Linux x86_64 without sanitizers, in third-party hosts (Ardour, Debian's LV2 tools)"
# Ardour's executables and lv2apply cannot load a module built with AddressSanitizer (its runtime
# must come first in the process), so the host tests and the LV2 tests get plug-ins of their own;
# the sanitizer build lists those that load the plug-in into a third-party program as skipped.
configure build/test-hosts
cmake --build build/test-hosts -j"$jobs" --target NevikVerb nevik_lv2_bundle nevikhost lilv_host lv2_ui_host
ctest --test-dir build/test-hosts --output-on-failure -L '^(hosts|lv2)$'

echo "== Windows x86_64 (tests under wine64)"
configure build/test-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
cmake --build build/test-win64 -j"$jobs"
# The two wine prefixes the tests use are created one after the other before the tests start.
bash tools/run-wine.sh --prefix build/test-win64/wineprefix --init
bash tools/run-wine.sh --prefix build/test-win64/wineprefix-display --display --init
ctest --test-dir build/test-win64 --output-on-failure -j"$jobs"
echo "== native and Windows x86_64 renders agree"
bash tools/compare-renders.sh build/test-linux build/test-win64

echo "== Windows i686 (static checks)"
configure build/test-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake -DNEVIK_BUILD_TESTS=OFF
# Only the products: the layouts are pinned by compile-time assertions in every source they include.
cmake --build build/test-win32 -j"$jobs" --target NevikVerb nevikhost
bash tools/check-windows-dll.sh build/test-win32 build/test-win64
echo "all builds and tests passed"
