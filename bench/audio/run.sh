#!/usr/bin/env bash
# Audio benchmark, on OpenAL Soft's null output (ALSOFT_DRIVERS=null), in a
# 320 x 480 window under Xvfb:
#  - CPU of the sound threads with 32 looping streams of one 44.1 kHz stereo
#    WAV file: playshell's mixer thread ("vex-mixer", which refills the
#    streams) and OpenAL Soft's own mixing thread, beside LOVE 11.4 streaming
#    32 sources of the same file in the same run (every thread but its main
#    one), as percent of one core over BENCH_SECONDS (default 10) after 3 s;
#  - the latency from audio.play to the first sample of the sound in the
#    --audio-out file (five plays, headless, real time).
#
#   bench/audio/run.sh
#
# PLAYSHELL_BUILD names the build directory (default build/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
seconds=${BENCH_SECONDS:-10}
playshell="$build/platform/linux/playshell"

"$repo/bench/sprites/setup.sh"
if [ ! -x "$playshell" ]; then
  PLAYSHELL_BUILD="$build" "$repo/tools/build.sh"
fi
command -v sox >/dev/null || { echo "audio bench: sox is needed (tools/setup.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/playshell" "$here/love" "$here/latency" "$work/"
sox -n -r 44100 -c 2 -b 16 "$work/loop.wav" synth 4 sine 220 sine 330 vol 0.05
cp "$work/loop.wav" "$work/playshell/"
cp "$work/loop.wav" "$work/love/"
sox -n -r 44100 -c 1 -b 16 "$work/latency/beep.wav" synth 0.1 sine 1000 vol 0.5

export ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
tck=$(getconf CLK_TCK)

# ticks PID: "kind:name:tid ticks" per thread (user + system time); kind is
# main (the process's first thread), render (llvmpipe, disk and video
# workers) or sound (every other thread: the engine's and OpenAL Soft's).
ticks() {
  for t in /proc/"$1"/task/*; do
    [ -r "$t/stat" ] || continue
    local tid=${t##*/} name kind=sound
    name=$(tr ' ' '_' <"$t/comm")
    if [ "$tid" = "$1" ]; then kind=main; fi
    case "$name" in llvmpipe*|*:disk*|VideoWorker) kind=render ;; esac
    printf '%s:%s:%s %s\n' "$kind" "$name" "$tid" "$(sed 's/^.*) //' "$t/stat" | awk '{print $12 + $13}')"
  done
}

# measure ENGINE COMMAND...: runs it under Xvfb, samples its threads after 3 s
# and after BENCH_SECONDS more, prints "thread percent" per thread.
measure() {
  local name=$1; shift
  local pidfile="$work/$name.pid"
  xvfb-run -a -s "-screen 0 640x480x24" sh -c '"$@" >"'"$work/$name.log"'" 2>&1 & echo $! >"'"$pidfile"'"; wait' sh "$@" &
  local runner=$! pid='' i
  for i in $(seq 600); do  # the engine's pid, once it started (a loaded machine may take a while)
    pid=$(cat "$pidfile" 2>/dev/null || true)
    [ -z "$pid" ] || break
    sleep 0.1
  done
  if [ -z "$pid" ]; then
    kill "$runner" 2>/dev/null || true
    echo "audio bench: $name did not start" >&2
    return 1
  fi
  sleep 3
  ticks "$pid" >"$work/$name.before"
  sleep "$seconds"
  ticks "$pid" >"$work/$name.after"
  kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  awk -v s="$seconds" -v tck="$tck" 'NR==FNR { b[$1] += $2; next } { a[$1] += $2 }
    END { for (k in a) printf "%s %.1f\n", k, 100 * (a[k] - b[k]) / tck / s }' \
    "$work/$name.before" "$work/$name.after" | sort -k2 -gr
}

echo "audio: 32 looping streams, ${seconds} s, null output, renderer llvmpipe under Xvfb"
ps_threads=$(measure playshell "$playshell" --frames 100000 --data "$work/data" "$work/playshell")
love_threads=$(measure love love "$work/love")
grep -h STREAMING "$work/playshell.log" "$work/love.log" | sed 's/^.*STREAMING/  streams playing:/' || true
sum() {  # sum THREADS PATTERN
  awk -v p="$2" '$1 ~ p { s += $2 } END { printf "%.1f", s }' <<<"$1"
}
printf '%-44s %10s %10s\n' "CPU, % of one core" "playshell" "LOVE 11.4"
printf '%-44s %10s %10s\n' "engine's stream thread (vex-mixer, AudioPool)" \
  "$(sum "$ps_threads" '^sound:vex-mixer:')" "$(sum "$love_threads" '^sound:AudioPool:')"
printf '%-44s %10s %10s\n' "all sound threads (with OpenAL Soft's)" \
  "$(sum "$ps_threads" '^sound:')" "$(sum "$love_threads" '^sound:')"
printf '%-44s %10s %10s\n' "main thread" "$(sum "$ps_threads" '^main:')" "$(sum "$love_threads" '^main:')"
printf '%-44s %10s %10s\n' "whole process" "$(sum "$ps_threads" '.')" "$(sum "$love_threads" '.')"
echo "sound threads (playshell):" $(grep '^sound:' <<<"$ps_threads" | tr '\n' ' ')
echo "sound threads (love):" $(grep '^sound:' <<<"$love_threads" | tr '\n' ' ')

# Latency. The file back end renders periods of 1024 frames in real time,
# period n once the clock passes the output's start + (n + 1) periods; a sound
# started at time t is first heard in the next period rendered after t. The
# periods the ten plays land in bound the start (between the times around the
# first audio call, which opened the output), and so each play's latency: the
# time from audio.play until its first sample was written.
env -u ALSOFT_DRIVERS "$playshell" --headless --frames 140 --data "$work/data" \
  --audio-out "$work/latency.wav" "$work/latency" >"$work/latency.log" 2>&1
rate=$(soxi -r "$work/latency.wav")
sox -D "$work/latency.wav" -t dat -c 1 - | awk -v rate="$rate" -v frames=1024 '
  NR == FNR { if ($1 == "PLAY") play[++n] = $2; if ($1 == "OPENED") opened = $2; next }
  /^;/ { next }
  { v = $2 < 0 ? -$2 : $2; i++
    if (v > 0.01) { if (i - last > rate / 10) { onset[++m] = i - 1 } last = i } }
  END {
    P = frames / rate * 1000; lo = 0; hi = opened
    for (k = 1; k <= n && k <= m; k++) {
      p[k] = int(onset[k] / frames)
      if (play[k] - (p[k] + 1) * P > lo) lo = play[k] - (p[k] + 1) * P
      if (play[k] - p[k] * P < hi) hi = play[k] - p[k] * P
    }
    k--
    if (k < 1) { print "latency: no plays found in the output"; exit }
    # A late wake-up of the writer can make the bounds cross: take their middle.
    if (lo > hi) { lo = hi = (lo + hi) / 2 }
    for (j = 1; j <= k; j++) { a += lo + (p[j] + 1) * P - play[j]; b += hi + (p[j] + 1) * P - play[j] }
    printf "latency from audio.play to its first sample written: %.1f to %.1f ms, mean of %d plays (periods of %.1f ms)\n", a / k, b / k, k, P
  }
' <(sed -n 's/^.*\(PLAY\|OPENED\) /\1 /p' "$work/latency.log") -
