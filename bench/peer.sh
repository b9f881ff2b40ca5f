# Shared by the benchmarks that run a scene in playshell and in LOVE 11.4
# (source it from bench/NAME/run.sh after setting here, repo and build):
# installs the peer and Xvfb, builds playshell when missing, copies
# bench/NAME/playshell and bench/NAME/love into "$work" (removed on exit),
# selects llvmpipe, and defines the xvfb command and result().

# The comparison engine and Xvfb; apt runs one at a time on a shared machine.
flock /tmp/playshell-apt.lock "$repo/bench/sprites/setup.sh"
if [ ! -x "$build/platform/linux/playshell" ]; then
  PLAYSHELL_BUILD="$build" "$repo/tools/build.sh"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for engine in playshell love; do
  cp -r "$here/$engine" "$work/$engine"
done

export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24")

result() {  # result LINE KEY: the value of KEY=value in a RESULT line
  sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"
}
