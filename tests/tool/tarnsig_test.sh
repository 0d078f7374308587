#!/usr/bin/env bash
# The signature tool's verbs, run the way an author runs them.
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
  if [ $rc -eq 0 ]; then passes=$((passes + 1)); else echo "FAIL: $name (exit status $rc)"; failures=$((failures + 1)); return 1; fi
}
# The tool ends with 0, 1 or 2 only; any other status is Wine failing to
# run it at all (seen once under heavy load, with nothing printed), so it
# is run once more, and that is said. A tool that fails so twice fails.
run() {
  local rc=0
  "${tool[@]}" "$@" || rc=$?
  if [ $rc -gt 2 ]; then
    echo "tarnsig_test: the tool ended with status $rc, none of its own; running it again: $*" >&2
    rc=0
    "${tool[@]}" "$@" || rc=$?
  fi
  return $rc
}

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
check "check counts the cookie" grep -q '^Total cookie signatures: 1' check.txt
check "check totals" grep -q '^Total signatures: 7' check.txt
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
printf 'Version\t2026121901\t2026-12-19\nFileTable\t0\tA.EXE\tAy\nFileTable\t1\tB.EXE\tBee\nChecksumTable\t0\ta.exe\ta.exe=0123456789abcdef0123456789abcdef\nChecksumTable\t1\tk.exe\tk.exe=fedcba9876543210fedcba9876543210\nCookieTable\t0\tz\tZed\nProcessTable\t0\tA.EXE\tAy\nProcessTable\t1\tB.EXE\tBee\nProcessTable\t2\tK.EXE\tKay\nRegistryTable\t0\t{R}\tReg\n' > want.txt
check "dump is exact" cmp want.txt dump.txt

if [ -n "$sample" ]; then
  run dump "$sample" > sample.txt
  check "sample: test pest in FileTable" grep -q $'^FileTable\t[0-9]*\tTESTPEST.EXE\t' sample.txt
  check "sample: test pest in ChecksumTable" grep -qE $'^ChecksumTable\t[0-9]+\tTestPest.exe\tTestPest.exe=[0-9a-f]{32}' sample.txt
  check "sample: test pest in ProcessTable twice" test "$(grep -c $'^ProcessTable\t[0-9]*\tTESTPEST.EXE\t' sample.txt)" -eq 2
  run check "$sample" > samplecheck.txt; check "sample checks clean" test $? -eq 0
  check "sample: the version comes first" bash -c 'head -n 1 "$1" | grep -qE "^Version\s[0-9]{10}\s[0-9]{4}-[0-9]{2}-[0-9]{2}\$"' _ sample.txt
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
check "verify names the version" grep -qx 'signed.dat: version 2026121901, released 2026-12-19' verify.txt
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
  check "the sample's version is named" grep -q ': version [0-9]\{10\}, released ' samplesig.txt
fi

# ---- versions: set in a plain file or on the way to a database, and read
tables=$'[Files]\r\na.exe=A\r\n[Checksums]\r\na.exe=0123456789abcdef0123456789abcdef\r\n'
versioned=$'[Version]\r\nNumber=2026121901\r\nReleased=2026-12-19\r\n'
printf '%s' "$tables" > u.ini
printf '%s%s' "$versioned" "$tables" > v.ini
printf '[Version]\r\nNumber=12x\r\nReleased=2026-12-19\r\n%s' "$tables" > m.ini
printf '[Version]\r\nNumber=5\r\nReleased=2026-12-19\r\nNumber=6\r\n%s' "$tables" > d.ini
for f in u v m d; do run encipher $f.ini $f.dat; done
run --key 1:2:3 encipher v.ini k.dat
cp u.ini edit.ini

# name | exit status | a piece of what it prints | the command (no blanks in its words)
cases=(
  $'dump: versioned|0|Version\t2026121901\t2026-12-19|dump v.dat'
  $'dump: unversioned|0|Version\tnone|dump u.dat'
  $'dump: malformed|0|Version\tmalformed\tNumber=12x is not a whole number|dump m.dat'
  'verify: versioned|1|v.dat: version 2026121901, released 2026-12-19|verify v.dat'
  'verify: unversioned|1|u.dat: no version (counts as 0; refused over any versioned database)|verify u.dat'
  'verify: malformed|1|m.dat: version cannot be read: Number=12x is not|verify m.dat'
  'verify: deciphered with --key|1|k.dat: version 2026121901, released|--key 1:2:3 verify k.dat'
  'check: versioned|0|[Version] 2026121901, released 2026-12-19|check v.dat'
  'check: unversioned|1|u.dat: problem: no [Version] section|check u.dat'
  'check: malformed, at its line|1|m.dat:2: problem: the version cannot be read: Number=12x|check m.dat'
  'check: a second Number=|1|d.dat:4: problem: [Version] duplicate key "Number" (first at line 2); only the first counts|check d.dat'
  'version: a number with a letter|2|version number "12x" is not a whole number|version 12x 2026-12-19 edit.ini'
  'version: number 0|2|version number "0" is not|version 0 2026-12-19 edit.ini'
  'version: 19 digits|2|is not a whole number of 1 to 18 digits|version 1234567890123456789 2026-12-19 edit.ini'
  'version: no such day|2|release date "2026-02-30" is not|version 5 2026-02-30 edit.ini'
  'version: before 1900|2|release date "1899-12-31" is not|version 5 1899-12-31 edit.ini'
  'version: a date in another form|2|release date "19.12.2026" is not|version 5 19.12.2026 edit.ini'
  'version: an enciphered database|2|"v.dat" is not a plain signature file|version 5 2026-12-19 v.dat'
  'version: a missing file|2|Cannot open file "missing.ini"|version 5 2026-12-19 missing.ini'
  'version: no file named|2|usage:|version 5 2026-12-19'
  'encipher: --version alone|2|--version and --released go together|encipher --version 5 u.ini x.dat'
  'encipher: --released alone|2|--version and --released go together|encipher --released 2026-12-19 u.ini x.dat'
  'encipher: a bad date|2|release date "2026-13-01" is not|encipher --version 5 --released 2026-13-01 u.ini x.dat'
  'encipher: a bad number|2|version number "-5" is not|encipher --version -5 --released 2026-12-19 u.ini x.dat'
)
for row in "${cases[@]}"; do
  IFS='|' read -r name status piece command <<< "$row"
  # shellcheck disable=SC2086
  run $command > out.txt 2>&1; rc=$?
  check "$name: exit status $status" test "$rc" -eq "$status"
  check "$name: says so" grep -qF -- "$piece" out.txt
done
check "a refused version leaves the file as it was" cmp u.ini edit.ini
check "an enciphered database given to version is left as it was" bash -c '"$@" decipher v.dat vback.ini && cmp v.ini vback.ini' _ "${tool[@]}"
check "a refused encipher writes nothing" test ! -e x.dat

# The file after "version", byte for byte.
check "version on an unversioned file" run version 2026121901 2026-12-19 edit.ini
check "version: added at the top, CR LF kept" cmp edit.ini <(printf '%s\r\n%s' "$versioned" "$tables")
check "version again replaces it" run version 2026122001 2026-12-20 edit.ini
check "version: replaced in place" cmp edit.ini <(printf '[Version]\r\nNumber=2026122001\r\nReleased=2026-12-20\r\n\r\n%s' "$tables")
printf '[Files]\na.exe=A\n[version]\nnumber=1\nNote=kept\n' > lf.ini
check "version on a LF file" run version 3 2030-01-31 lf.ini
check "version: LF kept, other lines kept, Released added" cmp lf.ini <(printf '[Files]\na.exe=A\n[version]\nNumber=3\nReleased=2030-01-31\nNote=kept\n')
cp d.ini d2.ini
run version 7 2026-12-19 d2.ini > dnote.txt 2>&1; rc=$?
check "version over a second Number=: exit status 0" test "$rc" -eq 0 || cat dnote.txt
check "version: a later Number= is noted" grep -qF 'd2.ini:4: note: [Version] a later Number= or Released=' dnote.txt
check "version: and left as written" grep -qx $'Number=6\r' d2.ini
check "version: the first is the one set" grep -qx $'Number=7\r' d2.ini

# encipher --version: IN stays, OUT holds the text "version" makes.
cp m.ini m.keep
check "encipher --version over a malformed one" run encipher --released 2026-12-19 --version 2026121902 m.ini mv.dat
check "encipher --version leaves IN" cmp m.ini m.keep
run version 2026121902 2026-12-19 m.keep >/dev/null
check "encipher --version enciphers what version makes" bash -c '"$@" decipher mv.dat mv.ini && cmp mv.ini m.keep' _ "${tool[@]}"
run check mv.dat > mvcheck.txt; check "and it checks clean" test $? -eq 0
check "its dump says the version" bash -c '"$@" dump mv.dat | head -n 1 | grep -qx "Version	2026121902	2026-12-19"' _ "${tool[@]}"
check "encipher --version with --key" run --key 1:2:3 encipher --version 9 --released 2026-12-19 u.ini k9.dat
check "is read with that key" bash -c '"$@" --key 1:2:3 dump k9.dat | head -n 1 | grep -qx "Version	9	2026-12-19"' _ "${tool[@]}"

if [ -z "$sample" ]; then  # natively: a disk that fills
  head -c 300000 /dev/zero | tr '\0' 'x' > bigv.ini; cp bigv.ini bigv.keep
  (trap '' XFSZ; ulimit -f 64; "${tool[@]}" version 5 2026-12-19 bigv.ini 2>vfull.txt); status=$?
  check "version on a full disk fails" test "$status" -eq 2
  check "version on a full disk says so" grep -q 'File too large' vfull.txt
  check "version on a full disk leaves the file" cmp bigv.ini bigv.keep
  check "version on a full disk leaves no temporary file" test -z "$(ls bigv.ini.* 2>/dev/null)"
fi

echo "tarnsig: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
