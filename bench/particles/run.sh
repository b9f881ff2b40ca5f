#!/usr/bin/env bash
# Particle benchmark: a tank of N water particles (radius 3 pixels, 6 apart)
# with a floating box, in playshell, beside the same tank filled with N circle
# bodies of that size in LOVE 11.4's love.physics (the nearest a LOVE game gets
# to a fluid); 60 Hz steps, 8 velocity and 3 position iterations, an 800 x 600
# window under Xvfb with Mesa's llvmpipe. Both report milliseconds per world
# step and per frame.
#
#   bench/particles/run.sh [N ...]      (default: 1000 5000 10000)
#
# BENCH_FRAMES (default 200) frames are measured after BENCH_WARMUP (30).
# PLAYSHELL_BUILD names the build directory (default build/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
frames=${BENCH_FRAMES:-200}
warmup=${BENCH_WARMUP:-30}

. "$repo/bench/peer.sh"

echo "particles: ${frames} frames after ${warmup}, 800x600 window under Xvfb, 60 Hz steps, iterations 8 and 3"
printf '%6s | %33s | %37s\n' "" "playshell" "love 11.4 circles"
printf '%6s | %22s %10s | %26s %10s\n' "N" "ms/step" "ms/frame" "ms/step" "ms/frame"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 5000 10000)
step_table "$frames" "$warmup" "${sizes[@]}"
