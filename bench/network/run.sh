#!/usr/bin/env bash
# Network benchmark: N downloads of 64 KB from a local server on 127.0.0.1,
# 50 at a time, through playshell's network library (headless, on the real
# clock at 30 frames per second) and through Debian's `curl --parallel` in the
# same run against the same server. Reports the total time of each, and
# playshell's frame intervals while the downloads run.
#
#   bench/network/run.sh [N]            (default 1000)
#
# PLAYSHELL_BUILD names the build directory (default build/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
n=${1:-1000}
parallel=50
size=65536

work=$(mktemp -d /tmp/psbench-network-XXXXXX)
coproc SERVER { python3 "$repo/tests/network/test_server.py" --dir "$work"; }
trap 'kill $SERVER_PID 2>/dev/null || true; rm -rf "$work"' EXIT
read -r _ port _ <&"${SERVER[0]}"
base="http://127.0.0.1:$port"

line=$(BENCH_URL="$base" BENCH_N=$n BENCH_PARALLEL=$parallel BENCH_SIZE=$size \
  "$build/platform/linux/playshell" --headless --data "$work/data" "$here/playshell" 2>&1 | grep -m1 RESULT || true)

mkdir -p "$work/curl"
for ((i = 1; i <= n; i++)); do
  printf 'url = "%s/large?size=%d&i=%d"\noutput = "%s/curl/f%d.bin"\n' "$base" $size $i "$work" $((i % parallel))
done > "$work/curl.config"
start=$(date +%s%N)
curl --parallel --parallel-max $parallel -s -K "$work/curl.config" 2>/dev/null
curl_ms=$(( ($(date +%s%N) - start) / 1000000 ))

field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$line"; }
echo "network: $n downloads of $size bytes, $parallel at a time, from 127.0.0.1"
printf '%-28s %10s %16s %16s %8s\n' "" "total ms" "mean frame ms" "max frame ms" "failed"
printf '%-28s %10s %16s %16s %8s\n' "playshell network.download" "$(field total_ms)" "$(field mean_frame_ms)" \
  "$(field max_frame_ms)" "$(field failed)"
printf '%-28s %10s %16s %16s %8s\n' "curl --parallel" "$curl_ms" "-" "-" "-"
