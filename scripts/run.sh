#!/usr/bin/env bash
# Builds the program and its help and starts it under 64-bit Wine, as often
# as it is run. Without a display it runs on a virtual one (Xvfb), which
# only scripts/screenshots.sh can see.
set -eEuo pipefail
# Whatever step fails says so: set -e alone would end the script without a
# word. A step of common.sh that returns after its own message is not named
# again.
trap 'status=$?; case $BASH_COMMAND in return*) ;; *) echo "run.sh: \"$BASH_COMMAND\" failed (exit $status) at line $LINENO of $(basename "${BASH_SOURCE[0]}")" >&2 ;; esac' ERR
source "$(dirname "$0")/common.sh"
configure x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
# help_file: Tarnwick.chm beside the program, which Help Contents opens.
cmake --build "$root/build/x86_64" -j"$jobs" --target Tarnwick help_file sample_database TestPest

if [ -z "${DISPLAY:-}" ]; then
  start_display
  echo "No DISPLAY: Tarnwick runs on the virtual display $DISPLAY. Close it with Ctrl-C."
  trap 'stop_wine; stop_display' EXIT
fi
start_wine "$root/build/run-prefix"
verdana_substitute
trap - ERR
status=0
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/Tarnwick.exe" || status=$?
# 130 and 143: ended by Ctrl-C or a kill, as the message above offers.
case $status in
  0|130|143) ;;
  *) echo "run.sh: Tarnwick.exe ended with exit status $status" >&2 ;;
esac
exit $status
