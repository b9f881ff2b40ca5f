#!/usr/bin/env bash
# Bench-only packages: the comparison engine (Debian's love 11.4) and Xvfb.
# tools/setup.sh installs them too; this covers a machine set up before.
exec "$(cd "$(dirname "$0")" && pwd)/../sprites/setup.sh"
