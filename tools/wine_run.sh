#!/usr/bin/env bash
# Runs a Windows program under 64-bit wine, the emulator of the windows preset, in a wine prefix
# of the build's own (build/sysroot/wine), without wine's debug lines on stderr.
#
# `wine_run.sh --server`, which make test-windows runs before the tests, makes the prefix and
# starts its wineserver, to stay 60 seconds after the last program, and wine's own background
# processes, with no descriptor of the caller's. Started by the first test instead, they would
# keep the descriptors of that test's program, and the test, reading its output to the end,
# would wait as long as the other tests keep them running.
set -euo pipefail
export WINEPREFIX=${VLN_WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/sysroot/wine}
export WINEDEBUG=-all
if [[ ${1:-} == --server ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  [[ -f $WINEPREFIX/system.reg ]] || /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
  /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true # one of the caller's
  /usr/lib/wine/wineserver -p60 </dev/null >/dev/null 2>&1
  exec /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
fi
exec /usr/lib/wine/wine64 "$@"
