#!/usr/bin/env bash
# The signature tool's four verbs, run the way an author runs them.
# usage: tarnsig_test.sh SAMPLE_DB|"" TOOL [TOOL ARGS...]
#   TOOL may be "wine-run.sh tarnsig.exe" for the Windows build.
set -u
sample=$1; shift
tool=()
for part in "$@"; do  # the test works in a folder of its own
  if [ -e "$part" ]; then tool+=("$(realpath "$part")"); else tool+=("$part"); fi
done
[ -z "$sample" ] || sample=$(realpath "$sample")
keys=$(realpath "$(dirname "$0")/../keys")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0; passes=0
check() {  # check NAME COMMAND...: the command must succeed
  local name=$1; shift
  local rc=0
  "$@" || rc=$?
  if [ $rc -eq 0 ]; then passes=$((passes + 1)); else echo "FAIL: $name (exit status $rc)"; failures=$((failures + 1)); fi
}
run() { "${tool[@]}" "$@"; }

# Versioned, as a release must be: check counts a missing [Version] as a problem.
printf '[Version]\r\nNumber=2026121901\r\nReleased=2026-12-19\r\n[Files]\r\nb.exe=Bee\r\na.exe=Ay\r\n[OtherKill]\r\nk.exe=Kay\r\n[Checksums]\r\na.exe=0123456789abcdef0123456789abcdef\r\nk.exe=fedcba9876543210fedcba9876543210\r\n[Cookies]\r\nz=Zed\r\n[Registry]\r\n{R}=Reg\r\n' > plain.ini

check "encipher" run encipher plain.ini data.dat
check "enciphered differs" bash -c '! cmp -s plain.ini data.dat'
check "decipher" run decipher data.dat back.ini
check "round trip" cmp plain.ini back.ini
check "--key encipher" run --key 1:2:3 encipher plain.ini key.dat
check "--key round trip" bash -c '"$@" --key 1:2:3 decipher key.dat kback.ini && cmp plain.ini kback.ini' _ "${tool[@]}"
check "another key deciphers to other bytes" bash -c '"$@" decipher key.dat other.ini && ! cmp -s plain.ini other.ini' _ "${tool[@]}"

run --key 1:2:70000 decipher key.dat x.ini 2>/dev/null; check "bad key is refused" test $? -eq 2
run decipher missing.dat x.ini 2>err.txt; check "missing file fails" test $? -eq 2
check "missing file names it" grep -q 'Cannot open file "missing.dat"' err.txt
run frobnicate 2>/dev/null; check "unknown verb" test $? -eq 2

run check data.dat > check.txt; check "clean check exits 0" test $? -eq 0
check "check totals" grep -q '^Total signatures: 6' check.txt
check "check reports no problems" grep -q '^no problems' check.txt

printf '[Files]\r\na.exe=A\r\nno equals here\r\n[Checksums]\r\na.exe=nodigest\r\n' > bad.ini
run encipher bad.ini bad.dat
run check bad.dat > badcheck.txt; check "problems exit 1" test $? -eq 1
check "line without =" grep -q 'bad.dat:3: problem: \[Files\] no "="' badcheck.txt
check "no digest" grep -q 'bad.dat:5: problem: \[Checksums\] no 32-digit' badcheck.txt

# Nothing loads from these: the check says so and fails.
: > empty.dat
run check empty.dat > emptycheck.txt; check "empty database exits 1" test $? -eq 1
check "empty database: nothing loads" grep -q 'will load nothing' emptycheck.txt
printf '[Files]\r\n[Registry]\r\nno entry here\r\n' > none.ini
run encipher none.ini none.dat
run check none.dat > nonecheck.txt; check "zero signatures exit 1" test $? -eq 1
check "zero signatures: nothing loads" grep -q 'no signatures: the program will load nothing' nonecheck.txt

# Encipher replaces its target whole or not at all.
cp data.dat keep.dat
mkdir folder.dat
run encipher plain.ini folder.dat 2>folder.txt; check "a folder as target fails" test $? -eq 2
check "a folder as target is named" grep -q 'Cannot create file "folder.dat"' folder.txt
run check folder.dat 2>foldercheck.txt; check "a folder to check fails" test $? -eq 2
if [ -z "$sample" ]; then  # natively: the system's words, and a disk that fills
  check "a folder to check says why" grep -q 'Is a directory' foldercheck.txt
  head -c 300000 /dev/zero | tr '\0' 'x' > big.ini
  (trap '' XFSZ; ulimit -f 64; "${tool[@]}" encipher big.ini keep.dat 2>full.txt); status=$?
  check "a full disk fails" test "$status" -eq 2
  check "a full disk says so" grep -q 'File too large' full.txt
  check "a full disk keeps the old database" cmp data.dat keep.dat
  check "a full disk leaves no temporary file" test -z "$(ls keep.dat.* 2>/dev/null)"
fi

run dump data.dat > dump.txt
printf 'FileTable\t0\tA.EXE\tAy\nFileTable\t1\tB.EXE\tBee\nChecksumTable\t0\ta.exe\ta.exe=0123456789abcdef0123456789abcdef\nChecksumTable\t1\tk.exe\tk.exe=fedcba9876543210fedcba9876543210\nCookieTable\t0\tz\tZed\nProcessTable\t0\tA.EXE\tAy\nProcessTable\t1\tB.EXE\tBee\nProcessTable\t2\tK.EXE\tKay\nRegistryTable\t0\t{R}\tReg\n' > want.txt
check "dump is exact" cmp want.txt dump.txt

if [ -n "$sample" ]; then
  run dump "$sample" > sample.txt
  check "sample: test pest in FileTable" grep -q $'^FileTable\t[0-9]*\tTESTPEST.EXE\t' sample.txt
  check "sample: test pest in ChecksumTable" grep -qE $'^ChecksumTable\t[0-9]+\tTestPest.exe\tTestPest.exe=[0-9a-f]{32}' sample.txt
  check "sample: test pest in ProcessTable twice" test "$(grep -c $'^ProcessTable\t[0-9]*\tTESTPEST.EXE\t' sample.txt)" -eq 2
  run check "$sample" > samplecheck.txt; check "sample checks clean" test $? -eq 0
fi

# ---- signatures: sign, verify, and keys made natively
cp "$keys"/development-only-signing-key.pem dev.pem
cp "$keys"/development-only-signing-key.pub.pem dev.pub
cp "$keys"/other-unknown-signing-key.pub.pem other.pub
cp data.dat signed.dat
check "sign" run sign dev.pem signed.dat
check "the signature file has its header" grep -q '^Tarnwick database signature 1' signed.dat.sig
check "sign --hash sha1 adds a line" run sign --hash sha1 dev.pem signed.dat
check "two lines" test "$(grep -c '^rsa-' signed.dat.sig)" -eq 2
check "signing again replaces the line of the same algorithm and key" run sign dev.pem signed.dat
check "still two lines" test "$(grep -c '^rsa-' signed.dat.sig)" -eq 2
run verify signed.dat > verify.txt; check "verify exits 0" test $? -eq 0
check "verify names the line and key" grep -q 'rsa-sha256 key [0-9a-f]\{40\}: verified' verify.txt
run verify --system sha1 signed.dat > verify1.txt; check "as an old system: the SHA-1 line" grep -q 'rsa-sha1 key .*: verified' verify1.txt
run verify --public other.pub signed.dat > unknown.txt; check "an unknown key exits 1" test $? -eq 1
check "an unknown key is named" grep -q 'not a known key' unknown.txt
cp signed.dat.sig keep.sig
printf 'x' >> signed.dat
run verify signed.dat > changed.txt; check "a changed database exits 1" test $? -eq 1
check "a changed database does not verify" grep -q 'does not verify' changed.txt
run verify data.dat > nosig.txt; check "no signature file exits 1" test $? -eq 1
check "no signature file is named" grep -q 'no signature file' nosig.txt
run sign --hash md5 dev.pem signed.dat 2>/dev/null; check "an unknown hash is refused" test $? -eq 2
run sign missing.pem signed.dat 2>/dev/null; check "a missing key fails" test $? -eq 2
run sign dev.pub signed.dat 2>pubsign.txt; check "a public key cannot sign" test $? -eq 2
check "a public key cannot sign: why" grep -q 'RSA PRIVATE KEY' pubsign.txt
echo garbage > signed.dat.sig
run sign dev.pem signed.dat 2>garbage.txt; check "a garbage signature file is not written over" test $? -eq 2
check "a garbage signature file stays" grep -q '^garbage' signed.dat.sig
if [ -z "$sample" ]; then
  check "keygen" run keygen --bits 2048 new.pem new.pub
  check "keygen: a private key" grep -q 'BEGIN RSA PRIVATE KEY' new.pem
  check "keygen: a public key" grep -q 'BEGIN PUBLIC KEY' new.pub
  cp new.pem new.keep
  run keygen new.pem again.pub 2>exists.txt; check "keygen never writes over a key" test $? -eq 2
  check "keygen leaves the key" cmp new.pem new.keep
  check "a new key signs" run sign new.pem data.dat
  check "and verifies with its public key" run verify --public new.pub data.dat
else
  run keygen k.pem k.pub 2>wkeygen.txt; check "keygen on Windows says where keys are made" test $? -eq 2
  check "keygen on Windows: why" grep -q 'OpenSSL' wkeygen.txt
  run verify "$sample" > samplesig.txt; check "the sample database is signed by the build" test $? -eq 0
fi

echo "tarnsig: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
