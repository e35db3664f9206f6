#!/usr/bin/env bash
# Makes this machine ready for a cross build: tools/need_cross.sh TARGET (i386, s390x, aarch64 or
# armhf, the names of the CMake presets and of the toolchain files, which give the target's
# triplet, Debian architecture and qemu-user program) installs the target's cross compiler,
# qemu-user and GoogleTest's sources when they are missing, and unpacks Debian's libgmp-dev for
# the target into build/sysroot/ARCH (ARCH as Debian names it), with pkg-config files that point
# into it. The package is unpacked, not installed, so that the host's own libraries are never
# changed, whichever libc version the target's needs. The tests link the target's programs
# statically, so the static libraries are all it takes.
set -euo pipefail
target=${1:?usage: need_cross.sh i386|s390x|aarch64|armhf}
cd "$(dirname "$0")/.."

# The target's names, as its toolchain file sets them: set(VLN_<NAME> <value>).
toolchain=cmake/toolchains/$target.cmake
setting() { sed -n "s/^set(VLN_$1 \(.*\))\$/\1/p" "$toolchain"; }
if [[ $target =~ ^[a-z0-9_]+$ && -f $toolchain ]]; then
  triplet=$(setting TRIPLET) arch=$(setting DEBIAN_ARCH) qemu=$(setting QEMU)
fi
if [[ -z ${triplet:-} || -z ${arch:-} ]]; then
  echo "need_cross.sh: unknown target $target" >&2
  exit 2
fi

source tools/need.sh
need_command "$triplet-g++" "g++-$triplet"
[[ -n $qemu ]] && need_command "$qemu" qemu-user
need_command pkg-config pkg-config
need_package libgtest-dev
install_missing

sysroot=$PWD/build/sysroot/$arch
[[ -f $sysroot/lib/pkgconfig/gmpxx.pc ]] && exit 0

if ! dpkg --print-foreign-architectures | grep -qx "$arch" &&
  [[ $arch != "$(dpkg --print-architecture)" ]]; then
  dpkg --add-architecture "$arch"
  apt-get update -q
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && apt-get download -q "libgmp-dev:$arch" 2>/dev/null); then
  apt-get update -q # the package lists may predate the foreign architecture
  (cd "$work" && apt-get download -q "libgmp-dev:$arch")
fi
dpkg -x "$work"/libgmp-dev_*.deb "$work/root"

rm -rf "$sysroot"
mkdir -p "$sysroot/include" "$sysroot/lib/pkgconfig"
find "$work/root/usr/include" -name 'gmp*.h' -exec cp {} "$sysroot/include/" \;
find "$work/root/usr/lib" -name 'libgmp*.a' -exec cp {} "$sysroot/lib/" \;
for name in gmp gmpxx; do
  requires=
  [[ $name == gmpxx ]] && requires="Requires: gmp"
  cat >"$sysroot/lib/pkgconfig/$name.pc" <<PC
prefix=$sysroot
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $name
Description: GMP for $arch, unpacked from Debian's libgmp-dev
Version: $(dpkg-deb -f "$work"/libgmp-dev_*.deb Version | sed 's/^[0-9]*://; s/[+-].*//')
$requires
Cflags: -I\${includedir}
Libs: -L\${libdir} -l$name
PC
done
echo "GMP for $arch in $sysroot"
