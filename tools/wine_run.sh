#!/usr/bin/env bash
# Runs a Windows program under 64-bit wine, the emulator of the windows preset: in a wine prefix
# of the build's own (build/sysroot/wine), made once, by the first run, under a lock, so that
# parallel tests do not each make it; without wine's debug lines on stderr.
set -euo pipefail
export WINEPREFIX=${VLN_WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/sysroot/wine}
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [[ -f $WINEPREFIX/system.reg ]] || "$wine" wineboot --init >/dev/null 2>&1 || true
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
