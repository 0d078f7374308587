#!/usr/bin/env bash
# Runs a test program with a real tinyproxy listening on 127.0.0.1 on a
# free port, which it names in TARNWICK_TINYPROXY_PORT (Wine hands the
# environment on to Windows programs). tinyproxy is stopped at the end,
# also when the test fails.
#   with_tinyproxy.sh PROGRAM [ARGS...]
set -euo pipefail
tinyproxy=$(command -v tinyproxy || echo /usr/bin/tinyproxy)
[ -x "$tinyproxy" ] || { echo "with_tinyproxy: no tinyproxy; run scripts/setup.sh" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A port the system just gave out and took back; should another program
# take it first, tinyproxy fails to listen and another is tried.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

listening() {  # listening PORT: whether something accepts on it
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

for _ in 1 2 3 4 5; do
  port=$(free_port)
  cat >"$work/tinyproxy.conf" <<CONF
Port $port
Listen 127.0.0.1
Timeout 60
MaxClients 20
LogFile "$work/tinyproxy.log"
LogLevel Info
ViaProxyName "tinyproxy"
Allow 127.0.0.1
CONF
  "$tinyproxy" -d -c "$work/tinyproxy.conf" >"$work/tinyproxy.out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    listening "$port" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if listening "$port"; then break; fi
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=""
done
if [ -z "$pid" ]; then
  echo "with_tinyproxy: tinyproxy did not start:" >&2
  cat "$work/tinyproxy.out" "$work/tinyproxy.log" >&2 2>/dev/null || true
  exit 1
fi

export TARNWICK_TINYPROXY_PORT=$port
status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
  echo "== tinyproxy's log" >&2
  cat "$work/tinyproxy.log" >&2 2>/dev/null || true
fi
exit $status
