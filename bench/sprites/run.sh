#!/usr/bin/env bash
# Sprite benchmark: N images moved from Lua every frame, in an 800 x 600 window
# under Xvfb with Mesa's llvmpipe, in playshell and in the same scenes written
# for LOVE 11.4, side by side: milliseconds per frame, draw calls per frame,
# heap allocations per frame in steady state, peak memory; then start-to-exit
# after one frame.
#
#   bench/sprites/run.sh [N ...]        (default: 1000 10000 50000)
#
# Scenes: "sheet" (frames of one image sheet) and "image" (copies of one small
# PNG); BENCH_SCENES picks them (default "sheet image"). BENCH_FRAMES (default
# 200) frames are measured after BENCH_WARMUP (30). PLAYSHELL_BUILD names the
# build directory (default build/); it is built when playshell is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
frames=${BENCH_FRAMES:-200}
warmup=${BENCH_WARMUP:-30}
scenes=${BENCH_SCENES:-sheet image}

. "$repo/bench/peer.sh"
for engine in playshell love; do
  cp "$here/sheet.png" "$work/$engine/"
done
# Counts malloc-family calls in every thread of the engine (LuaJIT's own Lua
# heap does not go through malloc, so LOVE's Lua allocations are not counted).
cc -O2 -shared -fPIC -o "$work/heap-count.so" "$here/heap-count.c"
export BENCH_FRAMES=$frames BENCH_WARMUP=$warmup

renderer=$("${xvfb[@]}" "$build/platform/linux/playshell" --frames 1 --size 800x600 --data "$work/data" \
  "$work/playshell" 2>&1 | sed -n 's/.*Platform: [^/]*\/[^/]*\/[^/]*\/ \([^/]*\) \/.*/\1/p' | head -n1)
echo "sprites: ${frames} frames after ${warmup}, 800x600 window under Xvfb, renderer: ${renderer:-unknown}"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 50000)
for scene in $scenes; do
  echo
  echo "scene: $scene"
  printf '%8s | %35s | %35s |\n' "" "playshell" "love 11.4"
  printf '%8s | %10s %6s %8s %8s | %10s %6s %8s %8s | %6s\n' "N" "ms/frame" "draws" "allocs" "peak_MB" \
    "ms/frame" "draws" "allocs" "peak_MB" "ratio"
  for n in "${sizes[@]}"; do
    for engine in playshell love; do
      engine_cmd "$engine" $((warmup + frames + 1))
      out=$(BENCH_N=$n BENCH_SCENE=$scene LD_PRELOAD="$work/heap-count.so" timeout 900 "${xvfb[@]}" \
        /usr/bin/time -f "PEAK %M" "${cmd[@]}" 2>&1 || true)
      line=$(grep -m1 'RESULT' <<<"$out" || true)
      peak=$(sed -n 's/^PEAK \([0-9]*\)$/\1/p' <<<"$out" | tail -n1)
      eval "${engine}_ms=\$(result \"\$line\" ms); ${engine}_draws=\$(result \"\$line\" draws)"
      eval "${engine}_allocs=\$(result \"\$line\" allocs); ${engine}_peak=\$((\${peak:-0} / 1024))"
    done
    ratio=$(awk -v a="${playshell_ms:-0}" -v b="${love_ms:-0}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%8s | %10s %6s %8s %8s | %10s %6s %8s %8s | %6s\n' "$n" "${playshell_ms:-failed}" "${playshell_draws:--}" \
      "${playshell_allocs:--}" "$playshell_peak" "${love_ms:-failed}" "${love_draws:--}" "${love_allocs:--}" \
      "$love_peak" "$ratio"
  done
done

# Start-to-exit after one frame in a window (one sprite), the median of
# BENCH_STARTS (default 7) runs of each engine taken in turn on one X server.
starts=${BENCH_STARTS:-7}
engine_cmd playshell 1
ps_cmd=$(printf '%q ' "${cmd[@]}")
engine_cmd love 1
love_cmd=$(printf '%q ' "${cmd[@]}")
times=$(BENCH_STARTUP=1 BENCH_N=1 BENCH_WARMUP=0 BENCH_FRAMES=1 "${xvfb[@]}" bash -c '
  ms() { local t0=$(date +%s%N); eval "$1" >/dev/null 2>&1; echo $(( ($(date +%s%N) - t0) / 1000000 )); }
  eval "$1" >/dev/null 2>&1; eval "$2" >/dev/null 2>&1   # warm the file cache
  for i in $(seq "$3"); do echo "playshell $(ms "$1")"; echo "love $(ms "$2")"; done' _ "$ps_cmd" "$love_cmd" "$starts")
median() { grep "^$1 " <<<"$times" | awk '{ print $2 }' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ps_start=$(median playshell)
love_start=$(median love)
echo
printf 'start-to-exit after one frame (median of %s): playshell %s ms, love 11.4 %s ms, ratio %s\n' "$starts" \
  "$ps_start" "$love_start" "$(awk -v a="$ps_start" -v b="$love_start" 'BEGIN { if (b > 0) printf "%.2f", a / b }')"
