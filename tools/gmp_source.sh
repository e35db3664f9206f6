# Sourced by tools/tuned_gmp.sh and tools/need_windows.sh: fetches Debian's source of GMP.

# Fetches the source of Debian's GMP $version into the current folder through a deb-src entry
# of its own: a sources file and package lists in the folder $apt_dir, so that the system's
# apt configuration and lists stay as they are.
fetch_gmp_source() {
  local version=$1 log=$2 apt_dir=$3
  mkdir -p "$apt_dir/lists/partial"
  # The archives that have this version of libgmp-dev, as deb-src lines.
  apt-cache madison libgmp-dev 2>/dev/null | awk -F' *[|] *' -v v="$version" '
    $2 == v && $3 ~ / Packages$/ {
      split($3, p, " "); split(p[2], s, "/"); print "deb-src " p[1] " " s[1] " " s[2] }' |
    sort -u >"$apt_dir/sources.list"
  [[ -s $apt_dir/sources.list ]] || return 1
  local apt=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt_dir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
  { cat "$apt_dir/sources.list"; apt-get "${apt[@]}" update -q &&
    apt-get "${apt[@]}" source -q "gmp=$version"; } >>"$log" 2>&1
}

# Debian's source lacks the manual; configure still wants a doc/Makefile, which does nothing.
stub_gmp_manual() {
  mkdir -p "$1/doc"
  printf 'all check install install-strip uninstall clean distclean mostlyclean:\n' \
    >"$1/doc/Makefile.in"
}
