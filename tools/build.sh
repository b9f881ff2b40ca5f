#!/usr/bin/env bash
# Set up the machine (idempotent), configure and build. Extra arguments go to cmake.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/tools/setup.sh"
build="${PLAYSHELL_BUILD:-$repo/build}"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$repo" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j "$jobs"
