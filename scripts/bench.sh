#!/usr/bin/env bash
# Prints the benchmark figures: an optimised native build, and the x86_64
# build under Wine with the program's real message pump. Figures only;
# nothing here passes or fails. The large database's peak memory is taken
# in a process of its own, so the making of the file does not count.
set -euo pipefail
source "$(dirname "$0")/common.sh"
large=${TARNWICK_BENCH_LARGE:-1000000}
configure bench -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=OFF
cmake --build "$root/build/bench" -j"$jobs" --target refdb_bench
work=$(mktemp -d); trap 'rm -rf "$work"; stop_wine' EXIT
echo "== native (Release)"
"$root/build/bench/bin/refdb_bench" "$work"
configure x86_64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake"
cmake --build "$root/build/x86_64" -j"$jobs" --target refdb_bench monitor_bench startup_bench quarantine_bench scan_bench check_bench
# The scan benchmark's trees lie on the prefix's C:, where a complete
# scan's roots are.
trap 'rm -rf "$work" "$root/build/x86_64/wineprefix/drive_c/tw-bench-tree" \
  "$root/build/x86_64/wineprefix/drive_c/Program Files/tw-bench-tree" \
  "$root/build/x86_64/wineprefix/drive_c/tw-bench-findings"; stop_wine; stop_display' EXIT
start_display --own
start_wine "$root/build/x86_64/wineprefix"
unmanaged_windows
echo "== x86_64 under Wine, the application's message pump"
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/refdb_bench.exe" "Z:$work"
# The large database is made once, for both peak measurements.
"$root/build/bench/bin/refdb_bench" make "$large" "$work"
echo "== native, peak memory of the load at $large files"
"$root/build/bench/bin/refdb_bench" peak "$work"
echo "== x86_64 under Wine, peak memory of the load at $large files"
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/refdb_bench.exe" peak "Z:$work"
rm -f "$work/Reference.dat"
echo "== memory monitor pass against the bare process calls it makes, x86_64 under Wine"
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/monitor_bench.exe"
echo "== start-up of the real program, x86_64 under Wine"
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/startup_bench.exe" "Z:$work"
echo "== a large quarantine and a huge settings file, the real program, x86_64 under Wine"
mkdir -p "$work/quarantine"
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/quarantine_bench.exe" "Z:$work/quarantine"
rm -rf "$work/quarantine"
echo "== scan phases against the bare system calls (the file phase against the bare walk and the bare reads,"
echo "   a complete scan's roots with the tree in and out of Program Files, a finding's own cost), x86_64 under Wine"
mkdir -p "$work/scan"
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/scan_bench.exe" "Z:$work/scan"
echo "== the system check of a planted prefix against a bare read of the same keys and files, x86_64 under Wine"
mkdir -p "$work/check"
"$root/scripts/wine-run.sh" "$root/build/x86_64/bin/check_bench.exe" "Z:$work/check"
echo "== the checksum of the name-matched files beside md5sum of the same files, paired rounds: for"
echo "   scale only, Linux against Wine (a bare open and read under Wine alone is 5-6x md5sum); the"
echo "   checksum's floor is the bare reads under the same Wine, in the scan phases above"
ratios=()
# scan_bench lists the matched files by their paths on C:, the prefix's drive_c.
drive_c="$root/build/x86_64/wineprefix/drive_c"
sed -e "s|^C:|$drive_c|" -e 's|\\|/|g' "$work/scan/matched.lst" | tr '\n' '\0' >"$work/matched"
for round in 1 2 3 4 5; do
  t0=$(date +%s%N)
  xargs -0 md5sum <"$work/matched" >/dev/null
  floor=$(( ($(date +%s%N) - t0) / 1000 ))
  line=$("$root/scripts/wine-run.sh" "$root/build/x86_64/bin/scan_bench.exe" "Z:$work/scan" checksum | head -1)
  ms=$(sed -E 's/.* bytes, ([0-9.]+) ms.*/\1/' <<<"$line")
  ratios+=("$(awk -v a="$ms" -v b="$floor" 'BEGIN { printf "%.2f", a * 1000 / b }')")
  echo "  round $round: $line; md5sum $((floor / 1000)) ms"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ r[NR] = $1 } END {
  printf "  checksum / md5sum per byte: min %.2fx, median %.2fx, max %.2fx (no goal)\n", r[1], r[int((NR + 1) / 2)], r[NR] }'
