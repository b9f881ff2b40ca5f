#!/usr/bin/env bash
# Repeats one paired benchmark and summarises it: the median of every figure
# over the runs and the median of the per-run ratios playshell / LOVE, with
# their range, and the 1-minute load average before each run.
#
#   bench/repeat.sh K bench/NAME/run.sh [ARGS ...]
#
# The runs' whole outputs are kept in BENCH_LOG (default: a temporary file,
# named at the end).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runs=$1
shift
log=${BENCH_LOG:-$(mktemp /tmp/bench-repeat.XXXXXX)}
: > "$log"
for i in $(seq "$runs"); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  echo "=== run $i load $load" >> "$log"
  "$@" >> "$log" 2>&1 || echo "=== run $i failed with status $?" >> "$log"
  echo "run $i of $runs done (load average before it: $load)" >&2
done
python3 "$here/summarise.py" "$log"
echo "outputs: $log"
