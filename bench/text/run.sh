#!/usr/bin/env bash
# Text benchmark: bench_text of this build, and of another build to compare
# with (such as one made from the revision before a change) when
# BENCH_TEXT_BASELINE names its build directory; both in the same run.
#   bench/text/run.sh
#   BENCH_TEXT_BASELINE=/tmp/before/build bench/text/run.sh
# BENCH_REPETITIONS (default 5, at least 2 for the medians) and BENCH_MIN_TIME
# (seconds per repetition, default the library's) set the effort.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build="${PLAYSHELL_BUILD:-$repo/build}"
reps="${BENCH_REPETITIONS:-5}"
cmake --build "$build" --target bench_text >/dev/null
run() {
  "$1/bench/text/bench_text" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_filter='.*' ${BENCH_MIN_TIME:+--benchmark_min_time="$BENCH_MIN_TIME"} 2>/dev/null | grep -E '_median|Benchmark'
}
if [ -n "${BENCH_TEXT_BASELINE:-}" ]; then
  echo "== baseline: $BENCH_TEXT_BASELINE"
  run "$BENCH_TEXT_BASELINE"
fi
echo "== this build: $build"
run "$build"
