#!/usr/bin/env bash
# Builds the program and starts it under 64-bit Wine. Without a display it
# runs on a virtual one (Xvfb), which only scripts/screenshots.sh can see.
set -euo pipefail
source "$(dirname "$0")/common.sh"
configure x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
cmake --build "$root/build/x86_64" -j"$jobs" --target Tarnwick sample_database TestPest

if [ -z "${DISPLAY:-}" ]; then
  start_display
  echo "No DISPLAY: Tarnwick runs on the virtual display $DISPLAY. Close it with Ctrl-C."
  trap 'stop_wine; stop_display' EXIT
fi
start_wine "$root/build/run-prefix"
verdana_substitute
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/Tarnwick.exe"
