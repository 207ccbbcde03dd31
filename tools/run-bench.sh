#!/usr/bin/env bash
# Configures, builds and runs the benchmarks, then prints the summary table.
#
#   tools/run-bench.sh                 full run: 5 repetitions, interleaved, medians in the table
#   tools/run-bench.sh --quick         one repetition each (a first look, noisier)
#   tools/run-bench.sh [benchmark args] anything else is passed to nevik_bench, e.g.
#                                       --benchmark_filter=Static
#
# Build directory: build/bench (Release, Ninja, -j2; no -march: the engine and the faust peers
# are compiled with the same baseline x86-64 flags). The raw results go to
# build/bench/bench-results.json. Only ratios within one run mean anything: the machine is shared.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
jobs=${NEVIK_BENCH_JOBS:-2}

run_args=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
          --benchmark_display_aggregates_only=true)
if [ "${1:-}" = "--quick" ]; then
  shift
  run_args=()
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DNEVIK_BUILD_BENCH=ON -DNEVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target nevik_bench -j "$jobs"

"$build/bench/nevik_bench" "${run_args[@]}" \
    --benchmark_out="$build/bench-results.json" --benchmark_out_format=json "$@"
