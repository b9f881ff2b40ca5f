#!/bin/sh
# Takes the README's pictures of the widgets sample: three headless runs,
# each tapping a theme in the segmented control and a page in the tab bar,
# saved as docs/images/widgets-<page>-<theme>.png.
#
#     tools/widgets-screenshot.sh [PLAYSHELL]   (default build/platform/linux/playshell)
set -e
cd "$(dirname "$0")/.."
playshell=${1:-build/platform/linux/playshell}
out=docs/images
mkdir -p "$out"
events=$(mktemp)
trap 'rm -f "$events"' EXIT

# shot PAGE-NAME THEME-NAME THEME-X TAB-X: the theme's segment and the page's
# tab are tapped, then the run goes on for a second.
shot() {
    cat > "$events" <<EOT
frame 3 touch began $3 30
frame 4 touch ended $3 30
frame 6 touch began $4 454
frame 7 touch ended $4 454
EOT
    "$playshell" --headless --fixed-step --frames 40 --events "$events" \
        --screenshot "$out/widgets-$1-$2.png" samples/widgets >/dev/null 2>&1
    echo "$out/widgets-$1-$2.png"
}

shot controls flat 40 32
shot values dark 220 96
shot picker gloss 100 223
