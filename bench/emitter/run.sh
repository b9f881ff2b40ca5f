#!/usr/bin/env bash
# Emitter benchmark: one emitter of 10000 particles, one of 50000 and 100
# emitters of 500, in an 800 x 600 window under Xvfb with Mesa's llvmpipe;
# the same particle counts, texture (tools/particle-texture.py, 16 x 16) and
# additive blending as LOVE 11.4 ParticleSystems in the same run. Both report
# live particles per frame, milliseconds per frame and draw calls per frame.
#
#   bench/emitter/run.sh [EMITTERSxN ...]   (default: 1x10000 1x50000 100x500)
#
# BENCH_FRAMES (default 200) frames are measured after BENCH_WARMUP (90, so
# that the one-second particles reach their steady count). PLAYSHELL_BUILD
# names the build directory (default build/); it is built when playshell is
# missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
frames=${BENCH_FRAMES:-200}
warmup=${BENCH_WARMUP:-90}

. "$repo/bench/peer.sh"
for engine in playshell love; do
  python3 "$repo/tools/particle-texture.py" "$work/$engine/particle.png" 16
done
export BENCH_FRAMES=$frames BENCH_WARMUP=$warmup

echo "emitters: ${frames} frames after ${warmup}, 800x600 window under Xvfb, llvmpipe"
printf '%-16s | %9s %9s %6s | %9s %9s %6s\n' "" "playshell" "" "" "love 11.4" "" ""
printf '%-16s | %9s %9s %6s | %9s %9s %6s\n' "scene" "live" "ms/frame" "draws" "live" "ms/frame" "draws"
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(1x10000 1x50000 100x500)
for scene in "${scenes[@]}"; do
  emitters=${scene%x*} n=${scene#*x}
  for engine in playshell love; do
    engine_cmd "$engine" $((warmup + frames + 1))
    line=$(BENCH_N=$n BENCH_EMITTERS=$emitters timeout 900 "${xvfb[@]}" "${cmd[@]}" 2>&1 | grep -m1 'RESULT' || true)
    eval "${engine}_ms=\$(result \"\$line\" ms); ${engine}_draws=\$(result \"\$line\" draws); ${engine}_live=\$(result \"\$line\" live)"
  done
  printf '%-16s | %9s %9s %6s | %9s %9s %6s\n' "${emitters} x ${n}" "${playshell_live:--}" "${playshell_ms:-failed}" \
    "${playshell_draws:--}" "${love_live:--}" "${love_ms:-failed}" "${love_draws:--}"
done
