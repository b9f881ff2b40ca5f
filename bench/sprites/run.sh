#!/usr/bin/env bash
# Sprite benchmark: N images of one image sheet moved from Lua every frame, in
# an 800 x 600 window under Xvfb with Mesa's llvmpipe, in playshell and in the
# same scene written for LOVE 11.4; both report milliseconds per frame and
# draw calls per frame, side by side.
#
#   bench/sprites/run.sh [N ...]        (default: 1000 10000 50000)
#
# BENCH_FRAMES (default 200) frames are measured after BENCH_WARMUP (30).
# PLAYSHELL_BUILD names the build directory (default build/); it is built
# when playshell is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
frames=${BENCH_FRAMES:-200}
warmup=${BENCH_WARMUP:-30}

. "$repo/bench/peer.sh"
for engine in playshell love; do
  cp "$here/sheet.png" "$work/$engine/"
done
export BENCH_FRAMES=$frames BENCH_WARMUP=$warmup

renderer=$("${xvfb[@]}" "$build/platform/linux/playshell" --frames 1 --size 800x600 --data "$work/data" \
  "$work/playshell" 2>&1 | sed -n 's/.*Platform: [^/]*\/[^/]*\/[^/]*\/ \([^/]*\) \/.*/\1/p' | head -n1)
echo "sprites: ${frames} frames after ${warmup}, 800x600 window under Xvfb, renderer: ${renderer:-unknown}"
printf '%8s | %18s %12s | %18s %12s\n' "N" "playshell ms/frame" "draw calls" "love 11.4 ms/frame" "draw calls"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 50000)
for n in "${sizes[@]}"; do
  for engine in playshell love; do
    if [ "$engine" = playshell ]; then
      cmd=("$build/platform/linux/playshell" --fixed-step --size 800x600 --frames $((warmup + frames + 1))
           --data "$work/data" "$work/playshell")
    else
      cmd=(love "$work/love")
    fi
    line=$(BENCH_N=$n timeout 900 "${xvfb[@]}" "${cmd[@]}" 2>&1 | grep -m1 'RESULT' || true)
    eval "${engine}_ms=\$(result \"\$line\" ms); ${engine}_draws=\$(result \"\$line\" draws)"
  done
  printf '%8s | %18s %12s | %18s %12s\n' "$n" "${playshell_ms:-failed}" "${playshell_draws:--}" \
    "${love_ms:-failed}" "${love_draws:--}"
done
