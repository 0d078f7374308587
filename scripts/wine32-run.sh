#!/usr/bin/env bash
# Runs a Windows program, 32-bit or 64-bit, under the Wine that
# scripts/wine32.sh made in build/wine32, in the build tree's own prefix
# (made on first use, as wine-run.sh does). ctest calls it for every test
# of the 32-bit build (build/i686-tests).
tree=$(cd "$(dirname "$0")/.." && pwd)/build/wine32
[ -x "$tree/usr/lib/wine/wine" ] || { echo "wine32-run: no 32-bit Wine in $tree; run scripts/wine32.sh" >&2; exit 127; }
if [ "$(cat "$tree/mode")" = emulated ]; then
  # A crash under the emulator starts Wine's debugger, which then hangs
  # there for ever, holding the test's output open: the crash is reported
  # and the process ends instead.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
fi
TARNWICK_WINE=$tree/usr/lib/wine/wine64 exec "$(dirname "$0")/wine-run.sh" "$@"
