#!/usr/bin/env bash
# Bench-only packages: the comparison engine (Debian's love 11.4) and Xvfb.
# Not part of the build or test set-up.
exec "$(cd "$(dirname "$0")" && pwd)/../sprites/setup.sh"
