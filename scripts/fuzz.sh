#!/usr/bin/env bash
# Runs each fuzzer for a bounded time (seconds, default 60). Seeds come
# from fuzz/corpus/<target>; a crasher is left in build/fuzz/crashes/ and
# belongs, once fixed, in fuzz/corpus/<target>/ so the tests replay it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-60}
CC=clang CXX=clang++ configure fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON \
  -DTARNWICK_SANITIZE=ON -DTARNWICK_BUILD_TESTS=OFF
cmake --build "$root/build/fuzz" -j"$jobs" --target fuzz_ini fuzz_load
mkdir -p "$root/build/fuzz/crashes"
for target in fuzz_ini fuzz_load; do
  work="$root/build/fuzz/corpus-$target"
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  "$root/build/fuzz/bin/$target" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 \
    -artifact_prefix="$root/build/fuzz/crashes/$target-" "$work" "$root/fuzz/corpus/$target" 2>&1 |
    grep -E '^(#[0-9]+ +DONE|Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true
  if ls "$root/build/fuzz/crashes/$target-"* >/dev/null 2>&1; then
    echo "$target found a crash: see build/fuzz/crashes/"; exit 1
  fi
done
