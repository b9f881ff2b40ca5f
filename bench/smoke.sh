#!/usr/bin/env bash
# Smoke run of one benchmark: bench/NAME/run.sh with two frames and tiny
# sizes, then checks that it printed every row of its table with figures in
# every cell (a run that failed prints "failed") and no figure of 10^7 or
# more (such as a clock that never started). Exits 77 (skipped) when the benchmark needs LOVE or Xvfb and they
# are missing; tools/setup.sh installs them.
#
#   bench/smoke.sh NAME      (PLAYSHELL_BUILD names the build directory)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
name=$1
build=${PLAYSHELL_BUILD:-$here/../build}
export BENCH_FRAMES=2 BENCH_WARMUP=0 BENCH_STARTS=1 BENCH_SECONDS=1 BENCH_REPETITIONS=2 BENCH_MIN_TIME=0.01
export SOAK_EVERY=1

skip() { echo "bench $name: skipped, $1"; exit 77; }
case $name in
  audio|effects|emitter|particles|physics|sprites)
    for tool in love xvfb-run Xvfb xauth; do
      command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/setup.sh installs it)"
    done ;;
  text) [ -x "$build/bench/text/bench_text" ] || skip "bench_text was not built (Google Benchmark missing)" ;;
esac

num='[0-9]+(\.[0-9]+)?'
# Each row: COUNT PATTERN, the number of lines the output must have matching it.
case $name in
  audio) args=(); rows=(
    1 "^whole process +$num +$num$"
    1 "^latency from audio.play to its first sample written: $num to $num ms") ;;
  effects) args=(); rows=(2 "^ *(blurGaussian|bloom) \| +$num +$num \| +$num +$num$") ;;
  emitter) args=(1x50 4x20); rows=(2 "^(1 x 50|4 x 20) +\| +[0-9]+ +$num +$num \| +[0-9]+ +$num +$num$") ;;
  network) args=(2); rows=(
    1 "^playshell network.download +[0-9]+ +$num +$num +0$"
    1 "^curl --parallel +[0-9]+ ") ;;
  particles|physics) args=(50); rows=(1 "^ +50 \| +$num +$num \| +$num +$num$") ;;
  soak) args=(2); rows=(1 "^soak: 2 samples in [0-9]+ s; .* resident [-+]$num%, lua [-+]$num%$") ;;
  sprites) args=(10); rows=(
    2 "^ +10 \| +$num +$num +$num +[0-9]+ \| +$num +$num +$num +[0-9]+ \| +$num$"
    1 "^start-to-exit after one frame .*: playshell [0-9]+ ms, love 11.4 [0-9]+ ms, ratio $num$") ;;
  text) args=(); rows=(4 "^BM_[A-Za-z0-9]+_median +$num [mun]?s +$num [mun]?s +[0-9]+$") ;;
  *) echo "bench $name: no such benchmark"; exit 1 ;;
esac

out=$(PLAYSHELL_BUILD=$build "$here/$name/run.sh" "${args[@]}" 2>&1)
status=$?
echo "$out"
fail=0
[ $status -eq 0 ] || { echo "bench $name: run.sh exited with status $status"; fail=1; }
for ((i = 0; i < ${#rows[@]}; i += 2)); do
  got=$(grep -cE -- "${rows[i + 1]}" <<<"$out")
  [ "$got" = "${rows[i]}" ] || { echo "bench $name: expected ${rows[i]} line(s) matching '${rows[i + 1]}', got $got"; fail=1; }
done
huge=$(grep -oE '[0-9]{8,}(\.[0-9]+)?' <<<"$out" | head -n1)
[ -z "$huge" ] || { echo "bench $name: absurd figure $huge"; fail=1; }
exit $fail
