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

install_missing() {
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null 2>&1; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${missing[@]}"
  else
    echo "missing: ${missing[*]} (install them, then run this again)" >&2
    exit 1
  fi
}
