#!/usr/bin/env bash
# Pictures of every page, the splash, the About box and the update dialog,
# taken on a virtual display under Wine, as PNGs in build/shots/ (the
# 64-bit build) or, with --32, in build/shots32/ (the 32-bit product's
# build, under the 32-bit Wine of scripts/wine32.sh).
set -euo pipefail
source "$(dirname "$0")/common.sh"
if [ "${1:-}" = --32 ]; then
  configure i686 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
                 -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_WARNINGS_AS_ERRORS=ON
  build=i686 shots=shots32
  bash "$root/scripts/wine32.sh"
  wine_runner=$root/scripts/wine32-run.sh
else
  configure x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
  build=x86_64 shots=shots
fi
cmake --build "$root/build/$build" -j"$jobs" --target screenshots sample_database
trap 'stop_wine; stop_display' EXIT
start_display --own
start_wine "$root/build/$shots-prefix"
verdana_substitute
bin="$root/build/$build/bin"
rm -rf "$bin/shots"
# A desktop of Wine's own draws the window frames, as Windows would.
"$wine_runner" explorer /desktop=Shots,1100x760 "$bin/screenshots.exe" </dev/null >/dev/null 2>&1
mkdir -p "$root/build/$shots"
for f in "$bin"/shots/*.bmp; do
  convert "$f" "$root/build/$shots/$(basename "${f%.bmp}").png"
done
ls "$root/build/$shots"
