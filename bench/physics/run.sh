#!/usr/bin/env bash
# Physics benchmark: N boxes fall into a walled box (60 Hz steps, 8 velocity
# and 3 position iterations), in playshell and in the same scene written for
# LOVE 11.4's love.physics, in an 800 x 600 window under Xvfb with Mesa's
# llvmpipe; both report milliseconds per world step and per frame.
#
#   bench/physics/run.sh [N ...]        (default: 500 2000 5000)
#
# BENCH_FRAMES (default 200) frames are measured after BENCH_WARMUP (30).
# PLAYSHELL_BUILD names the build directory (default build/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
frames=${BENCH_FRAMES:-200}
warmup=${BENCH_WARMUP:-30}

"$here/setup.sh"
if [ ! -x "$build/platform/linux/playshell" ]; then
  PLAYSHELL_BUILD="$build" "$repo/tools/build.sh"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/playshell" "$here/love" "$work/"

export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
export BENCH_FRAMES=$frames BENCH_WARMUP=$warmup
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24")

result() {  # result LINE KEY
  sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"
}

echo "physics: ${frames} frames after ${warmup}, 800x600 window under Xvfb, 60 Hz steps, iterations 8 and 3"
printf '%6s | %22s %10s | %22s %10s\n' "N" "playshell ms/step" "ms/frame" "love 11.4 ms/step" "ms/frame"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(500 2000 5000)
for n in "${sizes[@]}"; do
  for engine in playshell love; do
    if [ "$engine" = playshell ]; then
      cmd=("$build/platform/linux/playshell" --fixed-step --size 800x600 --frames $((warmup + frames + 5))
           --data "$work/data" "$work/playshell")
    else
      cmd=(love "$work/love")
    fi
    line=$(BENCH_N=$n timeout 900 "${xvfb[@]}" "${cmd[@]}" 2>&1 | grep -m1 'RESULT' || true)
    eval "${engine}_step=\$(result \"\$line\" step); ${engine}_frame=\$(result \"\$line\" frame)"
  done
  printf '%6s | %22s %10s | %22s %10s\n' "$n" "${playshell_step:-failed}" "${playshell_frame:--}" \
    "${love_step:-failed}" "${love_frame:--}"
done
