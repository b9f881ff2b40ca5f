#!/bin/sh
# plugin.pasteboard in a window under Xvfb, with xclip as the other program:
#   run.sh PLAYSHELL GAME_DIR DATA_DIR
# Skipped (77) without xvfb-run or xclip.
set -u
if [ "${1:-}" != "--inner" ]; then
    for tool in xvfb-run xclip; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found: skipped"; exit 77; }
    done
    exec xvfb-run -a -s "-screen 0 640x480x24" sh "$0" --inner "$@"
fi
shift
playshell=$1 game=$2 data=$3
log=$(mktemp)
pid=
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    echo "--- game output"; cat "$log"; rm -f "$log"
    exit "$1"
}
fail() { echo "FAIL: $*"; finish 1; }
# Waits up to 30 s for a line of the game's output.
wait_for() {
    i=0
    while ! grep -q "T: $1\$" "$log"; do
        kill -0 "$pid" 2>/dev/null || fail "the game ended before \"$1\""
        i=$((i + 1)); [ $i -le 300 ] || fail "no \"$1\" within 30 s"
        sleep 0.1
    done
}
clip_in() { printf '%s' "$1" | xclip -selection clipboard -i; }
clip_out() { timeout 10 xclip -selection clipboard -o 2>/dev/null; }

rm -rf "$data"
clip_in "from xclip"
"$playshell" --frames 900 --size 160x120 --data "$data" "$game" >"$log" 2>&1 &
pid=$!

wait_for "string copied"
[ "$(clip_out)" = "from the game" ] || fail "xclip read \"$(clip_out)\" after the game copied a string"
clip_in "reply from xclip"
wait_for "url copied"
[ "$(clip_out)" = "http://example.com/a%20b" ] || fail "xclip read \"$(clip_out)\" after the game copied a URL"
clip_in "after the url"
wait_for "image copied"
[ "$(clip_out)" = "" ] || fail "xclip read \"$(clip_out)\" after the game copied an image"
clip_in "after the image"
wait_for "done"
wait "$pid"; status=$?; pid=
[ $status -eq 0 ] || fail "the game ended with status $status"

expected='T: pasted paste string=from xclip
T: string copied
T: pasted reply from xclip
T: type url
T: url copied
T: pasted after the url
T: type image
T: image copied
T: pasted after the image
T: type string
T: done'
actual=$(sed -n 's/^.*\] \(T: .*\)$/\1/p' "$log")
[ "$actual" = "$expected" ] || fail "the game printed other lines than expected"
echo "passed"
finish 0
