#!/usr/bin/env bash
# Runs each fuzzer for a bounded time (seconds, default 60) and prints the
# edges it reached. Seeds come from fuzz/corpus/<target>; a crasher is left
# in build/fuzz/crashes/ and belongs, once fixed, in fuzz/corpus/<target>/
# so the tests replay it. FUZZ_CORE=OFF leaves the core uninstrumented (the
# fuzzers then see only their own bodies), to compare coverage.
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-60}
targets="fuzz_ini fuzz_load fuzz_settings fuzz_update fuzz_check fuzz_signature fuzz_http fuzz_proxy fuzz_regfile fuzz_version fuzz_command_target fuzz_hosts fuzz_catalog"
CC=clang CXX=clang++ configure fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON \
  -DTARNWICK_FUZZ_CORE="${FUZZ_CORE:-ON}" -DTARNWICK_SANITIZE=ON -DTARNWICK_BUILD_TESTS=OFF
# shellcheck disable=SC2086
cmake --build "$root/build/fuzz" -j"$jobs" --target $targets
mkdir -p "$root/build/fuzz/crashes"
for target in $targets; do
  work="$root/build/fuzz/corpus-$target"
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  "$root/build/fuzz/bin/$target" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 \
    -artifact_prefix="$root/build/fuzz/crashes/$target-" "$work" "$root/fuzz/corpus/$target" 2>&1 |
    grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|Done|==[0-9]+==ERROR|SUMMARY)' || true
  if ls "$root/build/fuzz/crashes/$target-"* >/dev/null 2>&1; then
    echo "$target found a crash: see build/fuzz/crashes/"; exit 1
  fi
done
