#!/usr/bin/env bash
# Makes this machine ready for make test with a preset: tools/need_tests.sh [PRESET] checks for the
# preset's compiler and what the tests need, and installs what is missing (as root) or names it
# and exits 1 (see need.sh). A cross preset goes to need_cross.sh, which does the same for its
# target.
set -euo pipefail
preset=${1:-default}
cd "${0%/*}/.."

case $preset in
  i386 | s390x | aarch64 | armhf) exec "$BASH" tools/need_cross.sh "$preset" ;;
esac

source tools/need.sh
# make package and its check need no test packages, but dpkg-shlibdeps, file and lintian.
case $preset in
  package | test-package)
    need_command g++ g++
    need_command cmake cmake
    need_command dpkg-shlibdeps dpkg-dev
    need_command file file
    if [[ $preset == test-package ]]; then
      need_command pkg-config pkg-config
      need_command lintian lintian
    fi
    install_missing
    exit 0
    ;;
esac
case $preset in
  clang | fuzz) need_command clang++ clang ;;
  clang-* | release-clang-*) need_command "clang++-${preset##*-}" "clang-${preset##*-}" ;;
  *) need_command g++ g++ ;;
esac
[[ $preset == fuzz ]] && need_package libclang-rt-14-dev
need_command cmake cmake
need_command make make
need_command pkg-config pkg-config
need_command python3 python3
need_command groff groff-base
need_command strace strace # the keyboard tests that slow down system calls
need_command git git       # the FetchContent test
need_package libgtest-dev
need_package libgmp-dev
install_missing
