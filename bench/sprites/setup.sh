#!/usr/bin/env bash
# Bench-only packages: the comparison engine (Debian's love 11.4) and Xvfb.
# tools/setup.sh installs them too; this covers a machine set up before.
set -euo pipefail
missing=()
for p in love xvfb xauth; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
