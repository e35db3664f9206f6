#!/usr/bin/env bash
# Makes this machine ready for the Windows build (make test-windows): installs mingw-w64's C++
# compiler with posix threads and 64-bit wine, without their recommended packages (which bring
# some 400 more for 32-bit wine, sound and graphics that the tests do not use), and builds GMP
# for the tests once from Debian's source of the installed libgmp-dev, since Debian ships no
# mingw GMP. It is cached outside the build tree,
#   ${XDG_CACHE_HOME:-~/.cache}/vln/gmp-<Debian version>-x86_64-w64-mingw32,
# and build/sysroot/windows points to it. GoogleTest is built with the project, from
# /usr/src/googletest. The build's lines go to build/sysroot/windows-gmp.log.
set -euo pipefail
cd "$(dirname "$0")/.."
triplet=x86_64-w64-mingw32

source tools/need.sh
source tools/gmp_source.sh
need_command "$triplet-g++-posix" g++-mingw-w64-x86-64-posix
need_command /usr/lib/wine/wine64 wine64
need_command pkg-config pkg-config
need_command m4 m4
need_command dpkg-source dpkg-dev
need_command make make
need_package libgtest-dev
need_package libgmp-dev
NEED_APT_OPTIONS=--no-install-recommends install_missing

version=$(dpkg-query -W -f='${Version}' libgmp-dev)
folder=${XDG_CACHE_HOME:-$HOME/.cache}/vln/gmp-${version#*:}-$triplet
link=$PWD/build/sysroot/windows
mkdir -p build/sysroot
if [[ ! -f $folder/about.txt ]]; then
  log=$PWD/build/sysroot/windows-gmp.log
  : >"$log"
  work=$(mktemp -d)
  chmod 755 "$work" # apt downloads as the _apt user where it can
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/src"
  if ! (cd "$work/src" && fetch_gmp_source "$version" "$log" "$work/apt"); then
    echo "need_windows.sh: could not fetch Debian's source of gmp $version (see $log)" >&2
    exit 1
  fi
  source=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'gmp-*' | head -n 1)
  stub_gmp_manual "$source"
  echo "building GMP for $triplet from Debian's source of $version (once; cached in $folder)"
  # Installed where it stays, since its pkg-config files name the folder; about.txt, written
  # last, says the build is whole.
  rm -rf "$folder"
  if ! (cd "$source" && ./configure --host=$triplet --disable-shared --enable-static --enable-cxx \
    CC=$triplet-gcc-posix CXX=$triplet-g++-posix --prefix="$folder" &&
    make -j "$(nproc)" && make install) >>"$log" 2>&1; then
    echo "need_windows.sh: GMP's build failed (see $log)" >&2
    exit 1
  fi
  upstream=${version#*:}
  echo "GMP ${upstream%%[+-]*} from Debian's source $version, built for $triplet" >"$folder/about.txt"
fi
ln -sfn "$folder" "$link"
