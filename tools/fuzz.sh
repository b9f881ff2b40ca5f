#!/usr/bin/env bash
# Coverage-guided fuzzing of the engine's readers of outside input (libFuzzer).
#
#   tools/fuzz.sh [TARGET|all] [SECONDS]   run one target or all (default: all, 60 s each)
#   tools/fuzz.sh --smoke                  every target for a few seconds (CI)
#   tools/fuzz.sh --list                   the targets
#
# Builds with clang into build-fuzz (PLAYSHELL_FUZZ_BUILD overrides), seeds each
# target from <build>/fuzz/corpus/TARGET, keeps what it finds in
# <build>/fuzz/work/TARGET and writes crashing inputs to <build>/fuzz/crashes/TARGET.
# A crash ends the run with status 1; turn the input into a regression fixture
# under tests/fuzz/regressions/TARGET/ once it is fixed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
targets=(archive bitmap chunk events json prefs sound text)

mode=run; target=all; seconds=60
case "${1:-}" in
  --smoke) mode=smoke; seconds=${FUZZ_SMOKE_SECONDS:-5} ;;
  --list) printf '%s\n' "${targets[@]}"; exit 0 ;;
  -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) target=$1; seconds=${2:-60} ;;
esac
if [ "$target" != all ] && [[ ! " ${targets[*]} " =~ " $target " ]]; then
  echo "fuzz: unknown target '$target' (one of: ${targets[*]})" >&2
  exit 2
fi

"$repo/tools/setup.sh"
build="${PLAYSHELL_FUZZ_BUILD:-$repo/build-fuzz}"
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DPLAYSHELL_FUZZ=ON -DPLAYSHELL_TESTS=OFF >/dev/null
if [ "$target" = all ]; then list=("${targets[@]}"); else list=("$target"); fi
cmake --build "$build" -j "$jobs" --target fuzz_corpus $(printf 'fuzz_%s ' "${list[@]}")

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
for t in "${list[@]}"; do
  work="$build/fuzz/work/$t"; crashes="$build/fuzz/crashes/$t"
  mkdir -p "$work" "$crashes"
  log="$build/fuzz/$t.log"
  echo "fuzz: $t for ${seconds}s"
  if "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "$build/fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | grep -o '[0-9]*' || echo '?')
    echo "fuzz: $t ok: $runs runs, $speed exec/s, coverage $cov edges, corpus $(ls "$work" | wc -l) inputs"
  else
    echo "fuzz: $t FAILED (log: $log; inputs: $crashes)" >&2
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -n 20 >&2 || true
    status=1
  fi
done
exit $status
