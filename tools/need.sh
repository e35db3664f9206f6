# Sourced by .ci/run and bench/run.sh: each `need_command COMMAND PACKAGE` and
# `need_package PACKAGE` notes what this machine lacks; `install_missing` then installs it all
# with apt-get, or, where it cannot (not root, no apt-get), names it and exits.

missing=()

need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }

# Without dpkg the packages cannot be checked; the build then finds out what it lacks.
need_package() {
  command -v dpkg >/dev/null 2>&1 || return 0
  dpkg -s "$1" >/dev/null 2>&1 || missing+=("$1")
}

# NEED_LOG=FILE sends apt-get's own lines to FILE instead of the console; NEED_APT_OPTIONS adds
# options to apt-get install (such as --no-install-recommends).
apt_get() {
  if [[ -n ${NEED_LOG:-} ]]; then apt-get "$@" >>"$NEED_LOG" 2>&1; else apt-get "$@"; fi
}

install_missing() {
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
    echo "missing: ${missing[*]}; installing them with apt-get${NEED_LOG:+ (its output: $NEED_LOG)}"
    export DEBIAN_FRONTEND=noninteractive
    apt_get update -q || echo "apt-get update failed; trying with the package lists there are" >&2
    local count
    count=$(apt-get install -s ${NEED_APT_OPTIONS:-} "${missing[@]}" 2>/dev/null | grep -c '^Inst ' || true)
    echo "installing ${count:-?} packages with what they depend on"
    apt_get install -y -q ${NEED_APT_OPTIONS:-} "${missing[@]}" || {
      echo "apt-get install ${missing[*]} failed${NEED_LOG:+; see $NEED_LOG}" >&2
      exit 1
    }
  else
    echo "missing: ${missing[*]}; install them (as root: apt-get install ${missing[*]}), then run this again" >&2
    exit 1
  fi
}
