#!/usr/bin/env bash
# Starts or stops the Wine prefix of one group of Windows tests, made on
# first use. ctest runs it before and after the group (a fixture), so that
# groups run side by side, each with its own registry, processes, windows
# and c: drive, and its own persistent wineserver.
#   wine-prefix.sh start PREFIX [RUNNER] | wine-prefix.sh stop PREFIX
# RUNNER is the script that runs the build's programs (wine-run.sh unless
# given; wine32-run.sh for the 32-bit build): the prefix is made by the
# Wine that will use it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
action=${1:?usage: wine-prefix.sh start|stop PREFIX [RUNNER]}
prefix=$(realpath -m "${2:?usage: wine-prefix.sh start|stop PREFIX [RUNNER]}")
[ -z "${3:-}" ] || wine_runner=$3
export WINEPREFIX=$prefix

stop() {
  "$(wineserver_bin)" -k 2>/dev/null || true
  "$(wineserver_bin)" -w 2>/dev/null || true
}

case $action in
  start)
    # A server left by a run that was cut short would refuse the new one.
    stop
    # The server and Wine's services outlive this script: they write to
    # the log, not to ctest's pipe, which ctest would otherwise wait on
    # for ever. The log is shown when a step fails.
    mkdir -p "$(dirname "$prefix")"
    log=$prefix.log
    exec 3>&2 </dev/null >"$log" 2>&1
    trap 'status=$?; [ $status -eq 0 ] || cat "$log" >&3' EXIT
    start_wine "$prefix" 3>&-
    unmanaged_windows 3>&-
    ;;
  stop) stop ;;
  *) echo "wine-prefix: start or stop, not $action" >&2; exit 2 ;;
esac
