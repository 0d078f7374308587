#!/usr/bin/env bash
# Builds everything and runs every test: the native tests, the core as
# 32-bit code, the Windows tests under 64-bit Wine, and the 32-bit product
# and its tests under Debian's 32-bit Wine, natively where this machine
# runs 32-bit code and emulated where it does not (TARNWICK_32BIT=emulated
# forces the emulator). The display and the wineservers are stopped at
# the end, also when a test fails.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/wine32.sh"
mode32=$(cat "$wine32_tree/mode")

# ctest stops each group's prefix after the group, but not when it is
# itself cut short: every server started here goes at the end.
cleanup() {
  local prefix
  for prefix in "$root"/build/{x86_64,i686-tests}/{wineprefix,wineprefixes/*}/; do
    [ -f "$prefix/system.reg" ] && WINEPREFIX=${prefix%/} "$(wineserver_bin)" -k 2>/dev/null || true
  done
  stop_display
}
trap cleanup EXIT
start_display --own
prefix32=$root/build/i686-tests/wineprefix
(wine_runner=$root/scripts/wine32-run.sh start_wine "$prefix32" && unmanaged_windows)
start_wine "$root/build/x86_64/wineprefix"
unmanaged_windows

status=0
echo "== native tests"
ctest --test-dir "$root/build/native" --output-on-failure -j"$jobs" || status=1
echo "== the core as 32-bit code ($mode32)"
ctest --test-dir "$root/build/native32" --output-on-failure -j"$jobs" || status=1

echo "== the 32-bit product's imports"
ctest --test-dir "$root/build/i686" --output-on-failure || status=1
echo "== Windows tests (x86_64 under Wine)"
# Side by side: the groups of app_tests each start a Wine prefix of their
# own (made on first use, in build/x86_64/wineprefixes/).
ctest --test-dir "$root/build/x86_64" --output-on-failure -j"$jobs" || status=1

echo "== the 32-bit product and its tests (i686 under 32-bit Wine, $mode32)"
if [ "$mode32" = emulated ]; then
  echo "left out under the emulator (tests/emulated-32bit.txt):"
  grep -v '^#' "$root/tests/emulated-32bit.txt" | sed 's/^/  /'
fi
WINEPREFIX=$prefix32 ctest --test-dir "$root/build/i686-tests" --output-on-failure -j"$jobs" || status=1
exit $status
