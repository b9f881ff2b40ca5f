#!/usr/bin/env bash
# Serves samples/download/served/picture.png on a free port of 127.0.0.1 and
# runs the download sample against it (extra arguments go to playshell).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${PLAYSHELL_BUILD:-$repo/build}
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$here/served" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  sleep 0.1
done
DOWNLOAD_URL="http://127.0.0.1:$port/picture.png" "$build/platform/linux/playshell" "$@" "$here"
