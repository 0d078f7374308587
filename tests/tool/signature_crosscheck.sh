#!/usr/bin/env bash
# What OpenSSL signs, CryptoAPI verifies, and the reverse: CryptoAPI holds
# signatures least significant byte first, the signature file most
# significant first, and a slip in either direction shows only here.
# usage: signature_crosscheck.sh NATIVE_TARNSIG WINDOWS_TOOL [ARGS...]
#   WINDOWS_TOOL is "wine-run.sh tarnsig.exe".
set -u
native=$(realpath "$1"); shift
windows=()
for part in "$@"; do
  if [ -e "$part" ]; then windows+=("$(realpath "$part")"); else windows+=("$part"); fi
done
keys=$(realpath "$(dirname "$0")/../keys")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0; passes=0
check() {
  local name=$1; shift
  if "$@" >/dev/null 2>&1; then passes=$((passes + 1)); else echo "FAIL: $name"; failures=$((failures + 1)); fi
}
cp "$keys"/development-only-signing-key.pem dev.pem
cp "$keys"/development-only-signing-key.pub.pem dev.pub
head -c 200000 /dev/urandom > db.dat

for hash in sha256 sha1; do
  system=(); [ "$hash" = sha1 ] && system=(--system sha1)
  rm -f db.dat.sig
  check "$hash: OpenSSL signs" "$native" sign --hash "$hash" dev.pem db.dat
  check "$hash: CryptoAPI verifies what OpenSSL signed" "${windows[@]}" verify --public dev.pub "${system[@]}" db.dat
  rm -f db.dat.sig
  check "$hash: CryptoAPI signs" "${windows[@]}" sign --hash "$hash" dev.pem db.dat
  check "$hash: OpenSSL verifies what CryptoAPI signed" "$native" verify --public dev.pub "${system[@]}" db.dat
  check "$hash: CryptoAPI verifies its own" "${windows[@]}" verify --public dev.pub "${system[@]}" db.dat
  printf 'x' >> db.dat
  check "$hash: CryptoAPI refuses a changed database" bash -c '! "$@"' _ "${windows[@]}" verify --public dev.pub "${system[@]}" db.dat
  check "$hash: OpenSSL refuses a changed database" bash -c '! "$@"' _ "$native" verify --public dev.pub "${system[@]}" db.dat
done

echo "signature cross-check: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
