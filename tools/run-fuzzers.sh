#!/usr/bin/env bash
# run-fuzzers.sh: builds every libFuzzer target with clang and runs each for a given time.
#
#   tools/run-fuzzers.sh [--build DIR] [--only NAME] [SECONDS]
#
# SECONDS      how long each fuzzer runs (default 60)
# --build DIR  the clang build folder (default build/fuzz); configured when it has no build.ninja
# --only NAME  run one fuzzer only
#
# The build instruments every library for coverage (-fsanitize=fuzzer-no-link) under ASan and
# UBSan, and compiles minizip from Debian's source package so that it is instrumented too. Each
# fuzzer keeps its corpus in <build>/corpus/<name> (seeded by <name>_seeds when it has one) and
# writes crashing inputs to <build>/artifacts/<name>/. The exit code is 1 when any fuzzer failed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
only=""
seconds=60
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) seconds="$1"; shift ;;
  esac
done
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNEVIK_BUILD_FUZZ=ON -DNEVIK_BUILD_TESTS=ON -DNEVIK_MINIZIP_FROM_SOURCE=ON \
    -DNEVIK_SANITIZE=address,undefined \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
cmake --build "$build" --target fuzzers -j 2

status=0
shopt -s nullglob
for entry in "$build"/fuzzers/*.txt; do
  read -r name program seeds < "$entry"
  if [ -n "$only" ] && [ "$name" != "$only" ]; then continue; fi
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  if [ "$seeds" != "-" ]; then "$seeds" "$corpus"; fi
  echo "== $name: ${seconds} s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$program" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$corpus"; then
    echo "== $name FAILED: crashing inputs in $artifacts" >&2
    status=1
  fi
done
exit $status
