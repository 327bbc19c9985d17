#!/usr/bin/env bash
# Start-up time of Vantorel Pro against a minimal Qt window program, both measured here
# and now: process start until the main window is shown and idle. Median of N runs each.
# Usage: bench/startup/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build-bench}
runs=${2:-7}
cd "$(dirname "$0")/../.."
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_startup_vantorel bench_startup_plain bench_history >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {
  local exe=$1 i
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s%N)
    "$exe" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000000))
  done | median
}
ours=$(measure "$build/bench/startup/bench_startup_vantorel")
reference=$(measure "$build/bench/startup/bench_startup_plain")
echo "start-up, median of $runs: vantorel ${ours} ms, minimal Qt window ${reference} ms"
awk -v a="$ours" -v b="$reference" 'BEGIN { printf "ratio: %.2f (goal <= 1.3)\n", a / b }'
"$build/bench/startup/bench_history"
