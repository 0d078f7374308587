#!/usr/bin/env bash
# Builds the four configurations: native (core, tool, tests under the
# sanitizers), native32 (the same core as 32-bit code, for the emulator),
# x86_64 (everything; what runs here under Wine) and i686 (the 32-bit
# product).
set -euo pipefail
source "$(dirname "$0")/common.sh"
configure_all
for b in native native32 x86_64 i686; do
  echo "== building $b"
  cmake --build "$root/build/$b" -j"$jobs"
done
