#!/usr/bin/env bash
# Configures, builds and runs the benchmarks, then prints the summary table.
#
#   tools/run-bench.sh                 full run: 8 repetitions, interleaved, the fastest in the table
#                                      (the factory collection included: some minutes more)
#   tools/run-bench.sh --quick         one repetition each (a first look, noisier)
#   tools/run-bench.sh --editor        the editor's frames and the ImGui demo window only (may
#                                      follow --quick)
#   tools/run-bench.sh --programs      every factory program and the default program beside
#                                      zita-rev1 and Freeverb: 5 repetitions of at least 0.1 s,
#                                      interleaved (about a minute on a quiet machine)
#   tools/run-bench.sh --profile REGEX  profile the benchmarks matching REGEX: perf sampling
#                                       (cpu-clock) when perf works here, callgrind otherwise;
#                                       prints the hottest symbols, keeps the data in build/bench
#   tools/run-bench.sh [benchmark args] anything else is passed to nevik_bench, e.g.
#                                       --benchmark_filter=Static
#
# Build directory: build/bench (Release, Ninja, -j2; no -march: the engine and the faust peers
# are compiled with the same baseline x86-64 flags; the editor and Dear ImGui both draw with
# Mesa's llvmpipe, offscreen, on the calling thread). The raw results go to
# build/bench/bench-results.json. Only ratios within one run mean anything: the machine is shared.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
jobs=${NEVIK_BENCH_JOBS:-2}

run_args=(--benchmark_repetitions=8 --benchmark_min_time=0.25 --benchmark_enable_random_interleaving=true
          --benchmark_display_aggregates_only=true)
profile=""
if [ "${1:-}" = "--quick" ]; then
  shift
  run_args=()
elif [ "${1:-}" = "--programs" ]; then
  shift
  run_args=(--benchmark_repetitions=5 --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true
            --benchmark_display_aggregates_only=true)
  set -- "--benchmark_filter=^(Peer/(ZitaRev1|Freeverb)|Collection/)" "$@"
elif [ "${1:-}" = "--profile" ]; then
  profile=${2:?"--profile needs a benchmark regex"}
  shift 2
fi
if [ "${1:-}" = "--editor" ]; then
  shift
  set -- "--benchmark_filter=^(Editor/|Peer/ImGui)" "$@"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DNEVIK_BUILD_BENCH=ON -DNEVIK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target nevik_bench -j "$jobs"

if [ -n "$profile" ]; then
  bench=("$build/bench/nevik_bench" "--benchmark_filter=$profile" --benchmark_min_time=2)
  if perf record -e cpu-clock -o "$build/perf.data" -- "${bench[@]}" >/dev/null 2>&1; then
    perf report -i "$build/perf.data" --stdio --sort symbol 2>/dev/null | grep -v '^#' | grep -v '^$' | head -15
    echo "line by line: perf annotate -i $build/perf.data --stdio -s <symbol>"
  else
    valgrind --tool=callgrind --callgrind-out-file="$build/callgrind.out" \
        "$build/bench/nevik_bench" "--benchmark_filter=$profile" --benchmark_min_time=0.05 >/dev/null 2>&1
    callgrind_annotate "$build/callgrind.out" | head -40
  fi
  exit 0
fi

"$build/bench/nevik_bench" "${run_args[@]}" \
    --benchmark_out="$build/bench-results.json" --benchmark_out_format=json "$@"
