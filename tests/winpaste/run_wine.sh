#!/bin/sh
# plugin.winpaste under wine, in a wine prefix made for the run and removed
# after it:
#   run_wine.sh WINE WINESERVER DLL_DIR CLIPTEST_EXE TEST_DLL EXPECTED [win32|win64]
# WINE is the loader for the DLL's bits (wine for win32, wine64 for win64);
# DLL_DIR holds lua.exe, lua.dll and plugin/winpaste.dll built for them;
# TEST_DLL is the plug-in's test build (fault_hooks.h); EXPECTED the output to
# match. Skipped (77) when something is missing or the loader cannot run here.
set -u
wine=$1 wineserver=$2 dir=$3 cliptest=$4 testdll=$5 expected=$6 arch=${7:-win64}
for f in "$wine" "$wineserver" "$dir/lua.exe" "$dir/plugin/winpaste.dll" "$cliptest" "$testdll"; do
    [ -x "$f" ] || [ -f "$f" ] || { echo "$f not found: skipped"; exit 77; }
done
# wine's 32-bit loader is a 32-bit Linux program: a kernel without 32-bit
# support (no IA32 emulation) cannot start it.
if ! loader=$("$wine" --version 2>&1); then
    case $loader in
    *"Exec format error"*) why="the kernel does not run 32-bit programs" ;;
    *) why=$(echo "$loader" | head -1) ;;
    esac
    echo "$wine cannot run on this machine ($why): skipped"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d /tmp/playshell-wine.XXXXXX)
out=$(mktemp)
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    timeout 30 "$wineserver" -k 2>/dev/null
    rm -rf "$prefix" "$out"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The first start makes the prefix: allowed 5 minutes, the runs after it 2.
if ! timeout 300 "$wine" "$dir/lua.exe" -e "" >/dev/null 2>&1; then
    echo "FAIL: wine could not start lua.exe in a new prefix within 5 minutes"
    exit 1
fi
timeout 120 "$wine" "$dir/lua.exe" "$here/cases.lua" cases "$cliptest" >"$out" 2>&1 ||
    echo "(the cases' host failed)" >>"$out"
PLAYSHELL_WINPASTE_FAULT="alloc blocks:4142434445,41420043,00" \
    timeout 120 "$wine" "$dir/lua.exe" "$here/cases.lua" faults "$testdll" >>"$out" 2>&1 ||
    echo "(the faults' host failed)" >>"$out"
tr -d '\r' <"$out" >"$out.lf" && mv "$out.lf" "$out"
if ! diff -u "$expected" "$out"; then
    echo "FAIL: the output differs from $expected"
    exit 1
fi
echo "passed: $(wc -l <"$out") lines as expected"
