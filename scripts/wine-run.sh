#!/usr/bin/env bash
# Runs a Windows program of the x86_64 build under 64-bit Wine, in the
# build tree's own prefix (made on first use). ctest calls it for every
# Windows test; scripts/test.sh starts the persistent wineserver and the
# X display it uses. TARNWICK_WINE names another Wine's 64-bit loader
# (scripts/wine32-run.sh sets it).
set -u
exe=${1:?usage: wine-run.sh PROGRAM.exe [ARGS...]}

wine=${TARNWICK_WINE:-}
[ -n "$wine" ] || wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || wine=$(command -v wine || true)
[ -n "$wine" ] || { echo "wine-run: no wine64 found; run scripts/setup.sh" >&2; exit 127; }

if [ -z "${WINEPREFIX:-}" ]; then
  case "$exe" in
    */bin/*) WINEPREFIX="$(cd "$(dirname "$exe")/.." && pwd)/wineprefix" ;;
    *) WINEPREFIX="$PWD/wineprefix" ;;
  esac
fi
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1
fi
exec "$wine" "$@"
