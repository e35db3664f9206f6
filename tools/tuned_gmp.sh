#!/usr/bin/env bash
# Run by bench/run.sh: `tools/tuned_gmp.sh LOG` builds, once, a static GMP for this processor from
# Debian's source of the GMP that is installed, and caches it outside the build tree:
#   ${XDG_CACHE_HOME:-~/.cache}/vln/gmp-<Debian version>-<triple>/{include/gmp.h,lib/libgmp.a,about.txt}
# about.txt is one line naming that GMP and whether its own `make check` passed. Prints the
# folder, or nothing with one line on stderr saying why there is none; the bench then runs
# against Debian's GMP alone. The build's lines go to LOG.
#
# Debian builds GMP for amd64 as generic x86-64 code (no fat binary), which is GMP's slowest
# build on a recent processor; this one is configured with --build=<triple> for the newest
# family of the processor's kind that GMP knows, which picks its kernels and thresholds.

source "$(dirname "$0")/gmp_source.sh"

# The GMP triple for this processor, or "" where Debian's build is all there is.
gmp_triple() {
  [[ $(uname -m) == x86_64 ]] || return 0
  local vendor family model flags
  field() { awk -F'[[:space:]]*: ' -v f="$1" '$1 == f { print $2; exit }' /proc/cpuinfo 2>/dev/null; }
  vendor=$(field vendor_id)
  family=$(field "cpu family")
  model=$(field model)
  flags=" $(field flags) "
  case $vendor in
    AuthenticAMD)
      # Zen is family 23 (Zen 2 from model 0x30), Zen 3 and later 25 and up; GMP 6.2 knows
      # up to Zen 3.
      if ((family >= 25)); then
        echo zen3-pc-linux-gnu
      elif ((family == 23)); then
        if ((model >= 0x30)); then echo zen2-pc-linux-gnu; else echo zen-pc-linux-gnu; fi
      fi
      ;;
    GenuineIntel)
      # mulx and adx: GMP's Skylake kernels.
      [[ $flags == *" adx "* && $flags == *" bmi2 "* ]] && echo skylake-pc-linux-gnu
      ;;
  esac
  return 0
}

# Says why there is no tuned GMP, on one line, and ends.
none() {
  echo "no tuned GMP: $*; benching against Debian's GMP alone" >&2
  exit 0
}

main() {
  local log triple version cache
  log=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")  # the build runs in other folders
  triple=$(gmp_triple)
  [[ -n $triple ]] || none "GMP 6.2 has no build for this processor"
  version=$(dpkg-query -W -f='${Version}' libgmp-dev 2>/dev/null || true)
  [[ -n $version ]] || none "libgmp-dev is not a Debian package here"
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/vln
  folder=$cache/gmp-${version#*:}-$triple
  if [[ -f $folder/about.txt ]]; then
    echo "$folder"
    exit 0
  fi
  # What the build needs and this machine lacks; installed as root, else this GMP is skipped.
  if ! (
    source "$(dirname "$0")/need.sh"
    need_command m4 m4
    need_command dpkg-source dpkg-dev
    need_command make make
    need_command gcc gcc
    NEED_LOG=$log install_missing
  ) >>"$log" 2>&1; then
    none "its build needs m4, dpkg-dev, make and gcc (installed only as root)"
  fi
  # The source, the apt folder and an unfinished build go on every way out.
  work=$(mktemp -d)
  chmod 755 "$work"  # apt downloads as the _apt user where it can
  trap 'rm -rf "$work" "$folder.new"' EXIT
  mkdir "$work/src"
  (cd "$work/src" && fetch_gmp_source "$version" "$log" "$work/apt") ||
    none "could not fetch Debian's source of gmp $version (see $log)"
  local source
  source=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'gmp-*' | head -n 1)
  [[ -n $source ]] || none "apt-get source gave no gmp folder (see $log)"
  echo "bench: building GMP for $triple from Debian's source of $version (once; cached in $folder)" >&2
  stub_gmp_manual "$source"
  local jobs=${BENCH_JOBS:-6} check=passed
  echo "\$ configure --build=$triple --disable-shared --prefix=$folder.new && make && make check" >>"$log"
  if ! (cd "$source" && ./configure --build="$triple" --disable-shared --enable-static \
    --prefix="$folder.new" && make -j "$jobs" && make install) >>"$log" 2>&1; then
    none "its build failed (see $log)"
  fi
  (cd "$source" && make -j "$jobs" check) >>"$log" 2>&1 || check=failed
  local upstream=${version#*:}
  upstream=${upstream%%[+-]*}
  echo "GMP $upstream from Debian's source $version, built for $triple (its make check $check)" \
    >"$folder.new/about.txt"
  rm -rf "$folder"
  mv "$folder.new" "$folder"
  echo "bench: GMP for $triple built; its make check $check" >&2
  echo "$folder"
}

work=""
folder=""
main "$@"
