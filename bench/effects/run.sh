#!/usr/bin/env bash
# Effects benchmark: a full-window image under "filter.blurGaussian" and under
# "filter.bloom" (blur size 16 in both passes) in an 800 x 600 window under
# Xvfb with Mesa's llvmpipe, beside the same two-pass blur and bloom written
# for LOVE 11.4 with shaders and canvases; both report milliseconds per frame
# and draw calls per frame, side by side.
#
#   bench/effects/run.sh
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
  cp "$here/image.png" "$work/$engine/"
done
export BENCH_FRAMES=$frames BENCH_WARMUP=$warmup

renderer=$("${xvfb[@]}" "$build/platform/linux/playshell" --frames 1 --size 800x600 --data "$work/data" \
  "$work/playshell" 2>&1 | sed -n 's/.*Platform: [^/]*\/[^/]*\/[^/]*\/ \([^/]*\) \/.*/\1/p' | head -n1)
echo "effects: ${frames} frames after ${warmup}, 800x600 window under Xvfb, renderer: ${renderer:-unknown}"
printf '%14s | %31s | %31s\n' "" "playshell" "love 11.4"
printf '%14s | %18s %12s | %18s %12s\n' "effect" "ms/frame" "draws" "ms/frame" "draws"
for effect in blurGaussian bloom; do
  for engine in playshell love; do
    engine_cmd "$engine" $((warmup + frames + 1))
    line=$(BENCH_EFFECT=$effect timeout 900 "${xvfb[@]}" "${cmd[@]}" 2>&1 | grep -m1 'RESULT' || true)
    eval "${engine}_ms=\$(result \"\$line\" ms); ${engine}_draws=\$(result \"\$line\" draws)"
  done
  printf '%14s | %18s %12s | %18s %12s\n' "$effect" "${playshell_ms:-failed}" "${playshell_draws:--}" \
    "${love_ms:-failed}" "${love_draws:--}"
done
