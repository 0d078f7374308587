#!/usr/bin/env bash
# Builds the five configurations: native (core, tool, tests under the
# sanitizers), native32 (the same core as 32-bit code, for the emulator),
# x86_64 (everything; what runs here under Wine), i686 (the 32-bit
# product) and i686-tests (its tests as 32-bit code, compiled only).
set -euo pipefail
source "$(dirname "$0")/common.sh"
configure_all
for b in native native32 x86_64 i686 i686-tests; do
  echo "== building $b"
  cmake --build "$root/build/$b" -j"$jobs"
done
