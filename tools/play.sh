#!/usr/bin/env bash
# Set up, build and run a bundled sample game (default: samples/landscape).
# With a display it opens a window; without one it runs headless for a few
# seconds and writes a screenshot of the last frame.
#   tools/play.sh [SAMPLE-OR-GAME-FOLDER] [playshell options...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/tools/build.sh"
build="${PLAYSHELL_BUILD:-$repo/build}"
game="${1:-$repo/samples/landscape}"
[ $# -gt 0 ] && shift
[ -d "$game" ] || game="$repo/samples/$game"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/platform/linux/playshell" "$@" "$game"
fi
shot="$build/screenshot-$(basename "$game").png"
"$build/platform/linux/playshell" --headless --frames 150 --screenshot "$shot" "$@" "$game"
echo "playshell: no display; ran headless and wrote $shot"
