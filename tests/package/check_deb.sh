#!/usr/bin/env bash
# The .deb of make package, used as a system would: unpacked into a scratch root, where its
# programs run and tests/package/consumer is built against its CMake package and vln.pc (see
# run.cmake); then lintian, which fails on an error and lists its warnings.
#   tests/package/check_deb.sh [BUILD_DIR]     # build/package by default
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/package}
debs=("$build"/packages/vln_*.deb)
[[ -f ${debs[0]} && ${#debs[@]} -eq 1 ]] || {
  echo "check_deb.sh: not one .deb in $build/packages; run make package" >&2
  exit 1
}
deb=${debs[0]}
prefix=$(sed -n 's/^VLN_PROGRAM_PREFIX:STRING=//p' "$build/CMakeCache.txt")
cmake -DDEB="$PWD/$deb" -DWORK_DIR="$PWD/$build/deb-test" -DCXX="${CXX:-g++}" \
  -DVERSION="$(dpkg-deb -f "$deb" Version)" -DPROGRAM_PREFIX="$prefix" -DPKG_CONFIG=pkg-config \
  -P tests/package/run.cmake
rm -rf "$build/deb-test"
echo "lintian $deb:"
lintian --fail-on error --tag-display-limit 0 "$deb"
