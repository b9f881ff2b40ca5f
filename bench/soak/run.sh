#!/usr/bin/env bash
# Soak: a game that creates and removes display objects, textures, image
# sheets, text, masks and listeners every frame, run headless with
# --fixed-step; prints the resident memory and Lua's memory every
# SOAK_EVERY frames, and the growth over the second half of the run.
#
#   bench/soak/run.sh [FRAMES]      (default 100000; SOAK_EVERY default 10000)
#
# PLAYSHELL_BUILD names the build directory (default build/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
frames=${1:-100000}
export SOAK_EVERY=${SOAK_EVERY:-10000}
if [ ! -x "$build/platform/linux/playshell" ]; then
  PLAYSHELL_BUILD="$build" "$repo/tools/build.sh"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/game" "$work/game"
cp "$repo/tests/games/images_basic/photo.png" "$repo/tests/games/images_basic/sheet.png" "$work/game/"
# A 32 x 32 mask: white disc on black, written here (8-bit grey PNG).
python3 - "$work/game/mask.png" <<'PY'
import struct, sys, zlib
w = h = 32
rows = b"".join(b"\0" + bytes(255 if (x - 15.5) ** 2 + (y - 15.5) ** 2 < 100 else 0 for x in range(w)) for y in range(h))
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

start=$(date +%s)
"$build/platform/linux/playshell" --headless --fixed-step --frames "$frames" --data "$work/data" "$work/game" 2>&1 |
  grep -o 'soak: .*' | tee "$work/samples.txt"
end=$(date +%s)
awk -v secs=$((end - start)) '
  { rss[NR] = $5; lua[NR] = $8 }
  END {
    if (NR < 2) { print "soak: too few samples"; exit 1 }
    h = int((NR + 1) / 2)
    printf "soak: %d samples in %d s; second half (sample %d to %d): resident %+.1f%%, lua %+.1f%%\n",
      NR, secs, h, NR, (rss[NR] - rss[h]) * 100 / rss[h], (lua[NR] - lua[h]) * 100 / lua[h]
  }' "$work/samples.txt"
