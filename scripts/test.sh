#!/usr/bin/env bash
# Builds everything and runs every test: the native tests, then the
# Windows tests under 64-bit Wine with an Xvfb display. The display and
# the wineservers are stopped at the end, also when a test fails.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$root/scripts/build.sh"

# ctest stops each group's prefix after the group, but not when it is
# itself cut short: every server started here goes at the end.
cleanup() {
  local prefix
  for prefix in "$root"/build/x86_64/wineprefixes/*/; do
    [ -f "$prefix/system.reg" ] && WINEPREFIX=${prefix%/} "$(wineserver_bin)" -k 2>/dev/null || true
  done
  stop_wine
  stop_display
}
trap cleanup EXIT
start_display --own
start_wine "$root/build/x86_64/wineprefix"
unmanaged_windows

status=0
echo "== native tests"
ctest --test-dir "$root/build/native" --output-on-failure -j"$jobs" || status=1
# ---- the core as 32-bit code under the emulator
# No 32-bit code runs on these machines (the hypervisor turns it off), so
# qemu-i386-static runs the 32-bit core's tests: the faults that only 32
# bits have (a size or a count that overflows) show here. ctest calls the
# emulator itself (the toolchain file's emulator), binfmt or not.
echo "== the core as 32-bit code under the emulator"
ctest --test-dir "$root/build/native32" --output-on-failure -j"$jobs" || status=1
# ----

echo "== the 32-bit product's imports"
ctest --test-dir "$root/build/i686" --output-on-failure || status=1
echo "== Windows tests (x86_64 under Wine)"
# Side by side: the groups of app_tests each start a Wine prefix of their
# own (made on first use, in build/x86_64/wineprefixes/).
ctest --test-dir "$root/build/x86_64" --output-on-failure -j"$jobs" || status=1
exit $status
