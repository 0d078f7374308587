#!/usr/bin/env bash
# Pictures of every page, the splash, the About box and the update dialog,
# taken on a virtual display under Wine, as PNGs in build/shots/.
set -euo pipefail
source "$(dirname "$0")/common.sh"
configure x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
cmake --build "$root/build/x86_64" -j"$jobs" --target screenshots sample_database
trap 'stop_wine; stop_display' EXIT
start_display --own
start_wine "$root/build/shots-prefix"
verdana_substitute
bin="$root/build/x86_64/bin"
rm -rf "$bin/shots"
# A desktop of Wine's own draws the window frames, as Windows would.
"$root/scripts/wine-run.sh" explorer /desktop=Shots,1100x760 "$bin/screenshots.exe" </dev/null >/dev/null 2>&1
mkdir -p "$root/build/shots"
for f in "$bin"/shots/*.bmp; do
  convert "$f" "$root/build/shots/$(basename "${f%.bmp}").png"
done
ls "$root/build/shots"
