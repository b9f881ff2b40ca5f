# Shared by the benchmarks that run a scene in playshell and in LOVE 11.4
# (source it from bench/NAME/run.sh after setting here, repo and build):
# installs the peer and Xvfb, builds playshell when missing, copies
# bench/NAME/playshell and bench/NAME/love into "$work" (removed on exit),
# selects llvmpipe, and defines the xvfb command, engine_cmd and result().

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

engine_cmd() {  # engine_cmd ENGINE FRAMES: the engine's command line, in "cmd"
  if [ "$1" = playshell ]; then
    cmd=("$build/platform/linux/playshell" --fixed-step --size 800x600 --frames "$2" --data "$work/data" "$work/playshell")
  else
    cmd=(love "$work/love")
  fi
}

result() {  # result LINE KEY: the value of KEY=value in a RESULT line
  sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1"
}

# step_table FRAMES WARMUP N...: runs "$work/playshell" and "$work/love" with
# BENCH_N set to each N and prints one row of their RESULT lines' step and
# frame times (milliseconds) per N.
step_table() {
  local frames=$1 warmup=$2 n engine line cmd
  shift 2
  export BENCH_FRAMES=$frames BENCH_WARMUP=$warmup
  for n in "$@"; do
    for engine in playshell love; do
      engine_cmd "$engine" $((warmup + frames + 5))
      line=$(BENCH_N=$n timeout 900 "${xvfb[@]}" "${cmd[@]}" 2>&1 | grep -m1 'RESULT' || true)
      eval "local ${engine}_step=\$(result \"\$line\" step) ${engine}_frame=\$(result \"\$line\" frame)"
    done
    printf '%6s | %22s %10s | %26s %10s\n' "$n" "${playshell_step:-failed}" "${playshell_frame:--}" \
      "${love_step:-failed}" "${love_frame:--}"
  done
}
