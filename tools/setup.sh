#!/usr/bin/env bash
# One-time (idempotent) machine set-up: Debian packages, deb-src entries and the
# pinned source packages the build compiles with the engine. Run as root (or via sudo).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cache="${PLAYSHELL_DEPS:-$repo/.deps}"

# Debian packages the build, the tests, the samples and the benchmarks (love,
# the comparison engine; time and curl) need.
packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev patch
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1 libglx-mesa0 libgl1-mesa-dri xvfb xauth
  xdotool xdg-utils x11-apps
  libpng-dev libjpeg-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev libicu-dev
  fonts-dejavu-core fonts-noto-core fonts-wqy-microhei fonts-symbola
  libssl-dev libcurl4-openssl-dev libsqlite3-dev openssl python3
  libopenal-dev libsndfile1-dev sox libsox-fmt-all
  lua-dkjson lua-sec-dev
  nlohmann-json3-dev libicu-dev
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libavdevice-dev
  python3 openssl ca-certificates
  xclip gcc-mingw-w64-i686 gcc-mingw-w64-x86-64 wine64
  libwebkit2gtk-4.1-dev x11-utils
  love time curl
)

# Pinned source packages: name=version (compiled by our build, patched by our own patches).
sources=(
  lua5.1=5.1.5-9
  box2d=2.4.1-3
  lua-filesystem=1.8.0-3
  lua-lpeg=1.0.2-2
  luasocket=3.1.0-1
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# deb-src entries derived from the machine's own apt sources.
src_list=/etc/apt/sources.list.d/playshell-src.sources
need_update=0
if [ ! -f "$src_list" ]; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
    grep -q 'debian' "$f" || continue
    sed -n 's/^Types:.*deb\b.*$/Types: deb-src/;p' "$f" >> "$tmp"
    echo >> "$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$tmp.list" || true
    [ -s "$tmp.list" ] && as_root cp "$tmp.list" /etc/apt/sources.list.d/playshell-src.list
  fi
  [ -s "$tmp" ] && as_root cp "$tmp" "$src_list"
  rm -f "$tmp" "$tmp.list"
  need_update=1
fi

fetch=()
for s in "${sources[@]}"; do
  name=${s%%=*}; ver=${s#*=}; upstream=${ver%-*}; upstream=${upstream#*:}
  [ -f "$cache/src/$name-$upstream/.playshell-$ver" ] || fetch+=("$s")
done

if [ ${#missing[@]} -gt 0 ] || [ ${#fetch[@]} -gt 0 ]; then
  if [ $need_update = 1 ] || [ ${#missing[@]} -gt 0 ] || ! apt-cache showsrc lua5.1 >/dev/null 2>&1; then
    as_root apt-get update -qq
  fi
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# wine's 32-bit loader for the 32-bit plugin.winpaste test: the i386
# architecture and wine32:i386. Optional: the test skips without it (or where
# the kernel runs no 32-bit programs), so a mirror without i386 fails nothing.
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    as_root apt-get update -qq || true
  fi
  echo "setup: installing wine32:i386"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wine32:i386 >/dev/null ||
    echo "setup: wine32:i386 could not be installed: the 32-bit plugin.winpaste test will skip" >&2
fi

mkdir -p "$cache/src"
for s in "${fetch[@]}"; do
  name=${s%%=*}; ver=${s#*=}; upstream=${ver%-*}; upstream=${upstream#*:}
  echo "setup: fetching source package $s"
  work=$(mktemp -d "$cache/src/.fetch.XXXXXX")
  # A package whose Debian diff is missing from the mirror is taken from its
  # original tarball (apt-get source leaves it behind, checked against the .dsc).
  if ! (cd "$work" && apt-get source -qq "$s" >/dev/null 2>&1); then
    orig=$(find "$work" -maxdepth 1 -name "${name}_${upstream}.orig.tar.*" | head -n1)
    if [ -n "$orig" ]; then
      rm -rf "$work"/*/
      tar -xf "$orig" -C "$work"
    else
      (cd "$work" && apt-get source "$s")
    fi
  fi
  dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
  rm -rf "$cache/src/$name-$upstream"
  mv "$dir" "$cache/src/$name-$upstream"
  touch "$cache/src/$name-$upstream/.playshell-$ver"
  rm -rf "$work"
done

# LuaSec: the mirror has no source tarball of lua-sec 1.2.0-2. Its C part is
# linked from lua-sec-dev's static library; its Lua modules (ssl, ssl.https)
# are taken from the installed package into the cache like a source package.
luasec_ver=1.2.0-2
luasec_dir="$cache/src/lua-sec-1.2.0"
if [ ! -f "$luasec_dir/.playshell-$luasec_ver" ]; then
  installed=$(dpkg-query -W -f='${Version}' lua-sec 2>/dev/null || true)
  if [ "$installed" != "$luasec_ver" ]; then
    echo "setup: lua-sec $luasec_ver is needed (installed: ${installed:-none})" >&2
    exit 1
  fi
  rm -rf "$luasec_dir"
  mkdir -p "$luasec_dir"
  cp /usr/share/lua/5.1/ssl.lua /usr/share/lua/5.1/ssl/https.lua "$luasec_dir/"
  touch "$luasec_dir/.playshell-$luasec_ver"
fi
