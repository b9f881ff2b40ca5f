#!/usr/bin/env bash
# The whole test suite from a fresh machine: set-up, build, every test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/tools/build.sh"
build="${PLAYSHELL_BUILD:-$repo/build}"
jobs=$(nproc 2>/dev/null || echo 2)
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
