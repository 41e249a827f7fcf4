#!/usr/bin/env bash
# Signing a packed installer with a throwaway certificate, checked with osslsigncode and run
# under Wine: the native setuppack signs Setup.exe and Uninst.exe inside the package and the
# finished file (PEM with the password in a file, PKCS#12 with it in the environment, never
# on a command line); the file verifies; a flipped byte of the archive fails verification and
# is refused by the stub; data appended after the signature fails verification and is
# ignored by the stub.
#   signing.sh BUILD-DIR SETUPPACK
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
setuppack=$2
bin="$build/bin"
[ -x "$setuppack" ] || { echo "signing: no native setuppack at $setuppack (scripts/test.sh builds it first)" >&2; exit 1; }
work="$build/pack-signing"
rm -rf "$work"
mkdir -p "$work/pkg/Resource" "$work/pkg/files" "$work/out" "$work/copy"
cd "$work"
fail() { echo "signing: FAILED: $*" >&2; exit 1; }
ok() { echo "signing: ok: $*"; }

openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=Tavrick Test Publisher" \
  -keyout key.pem -out cert.pem -passout pass:throwaway-secret 2>/dev/null
printf 'throwaway-secret' > password.txt
openssl pkcs12 -export -inkey key.pem -in cert.pem -out cert.p12 -passin pass:throwaway-secret \
  -passout pass:p12-secret 2>/dev/null

cp "$bin/PackProbe.exe" pkg/Setup.exe
cp "$bin/Uninst.exe" pkg/files/Uninst.exe
printf '[Step2]\r\nDefaultDir=C:\\probe\r\n[Pack]\r\nProductVersion=1.0\r\n' > pkg/Resource/interface.ini
printf 'SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)Uninst.exe\r\n' > pkg/Resource/Setup.inf

# osslsigncode seen through a wrapper that keeps its command lines.
mkdir -p wrap
cat > wrap/osslsigncode <<WRAP
#!/bin/sh
echo "\$@" >> "$work/osslsigncode-args.txt"
exec "$(command -v osslsigncode)" "\$@"
WRAP
chmod +x wrap/osslsigncode

PATH="$work/wrap:$PATH" "$setuppack" --stub "$bin/setupstub.exe" pkg -o out/pem.exe \
  --sign-cert cert.pem --sign-key key.pem --sign-pass-file password.txt
P12_PASSWORD=p12-secret PATH="$work/wrap:$PATH" "$setuppack" --stub "$bin/setupstub.exe" pkg \
  -o out/p12.exe --sign-cert cert.p12 --sign-pass-env P12_PASSWORD
for f in pem p12; do
  osslsigncode verify -CAfile cert.pem -in "out/$f.exe" >verify.txt 2>&1 || { cat verify.txt; fail "$f.exe does not verify"; }
  "$setuppack" --list "out/$f.exe" >/dev/null || fail "$f.exe does not list as intact"
done
ok "PEM and PKCS#12 signed files verify"
if grep -q -e throwaway-secret -e p12-secret osslsigncode-args.txt; then fail "a password was on a command line"; fi
[ "$(grep -c -- '-readpass' osslsigncode-args.txt)" -eq 6 ] || fail "not every signing read its password from a file"
ok "passwords only in files"

run() { "$root/scripts/wine-run.sh" "$build" "$@"; }
# The signed file runs: its Setup.exe and Uninst.exe are signed copies.
export PACK_PROBE_COPY="Z:${work//\//\\}\\copy" PACK_PROBE_OUT="Z:${work//\//\\}\\probe.txt"
run out/pem.exe || fail "the signed file did not run"
[ -f probe.txt ] || fail "the signed file's Setup.exe did not run"
for f in Setup.exe Uninst.exe; do
  osslsigncode verify -CAfile cert.pem -in "copy/$f" >verify.txt 2>&1 || { cat verify.txt; fail "packed $f is not signed"; }
done
ok "Setup.exe and Uninst.exe inside are signed"

# A flipped byte of the archive's first stream (the header's 8 bytes at 48 give its size;
# the header is 160 bytes): verification fails and the stub refuses it.
stub=$(stat -c %s "$bin/setupstub.exe")
first=$(od -An -tu8 -j $(( stub + 48 )) -N 8 out/pem.exe | tr -d ' ')
flip() {  # $1: file, $2: offset
  local orig
  orig=$(dd if="$1" bs=1 skip="$2" count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
  printf "$(printf '\\%03o' $(( orig ^ 1 )))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
cp out/pem.exe out/flipped.exe
flip out/flipped.exe $(( stub + 160 + first / 2 ))
if osslsigncode verify -CAfile cert.pem -in out/flipped.exe >/dev/null 2>&1; then fail "a flipped byte verifies"; fi
rm -f probe.txt
status=0
run out/flipped.exe & pid=$!
answer=$(run "$bin/UiDriver.exe" answer "Tavrick 安装程序" ok || true)
wait "$pid" || status=$?
[ "$status" -eq 2 ] || fail "the stub ended a flipped file with $status, not 2 ($answer)"
case $answer in *损坏*) ;; *) fail "no damage message for a flipped byte: $answer" ;; esac
[ ! -f probe.txt ] || fail "the flipped file ran its Setup.exe"
ok "a flipped byte fails verification and is refused"

# A flipped byte of the rest stream, found once Setup.exe runs: the stand-in's wait for the
# unpacking comes back failed (it ends with 97, as Setup.exe's Install press refuses).
cp out/pem.exe out/flipped-rest.exe
flip out/flipped-rest.exe $(( stub + 160 + first + 10 ))
if osslsigncode verify -CAfile cert.pem -in out/flipped-rest.exe >/dev/null 2>&1; then fail "a flipped byte verifies"; fi
rm -f probe.txt
status=0
run out/flipped-rest.exe || status=$?
[ "$status" -eq 97 ] || fail "a flipped byte of the rest ended with $status, not the stand-in's 97"
[ ! -f probe.txt ] || fail "the stand-in went on after the rest failed"
ok "a flipped byte of the rest fails verification and fails the unpacking"

# Data appended after the signature: verification fails; the stub ignores it.
cp out/pem.exe out/appended.exe
printf 'appended after the signature' >> out/appended.exe
if osslsigncode verify -CAfile cert.pem -in out/appended.exe >/dev/null 2>&1; then fail "appended data verifies"; fi
run out/appended.exe || fail "the stub did not ignore data after the signature"
[ -f probe.txt ] || fail "the file with appended data did not run its Setup.exe"
ok "appended data fails verification and is ignored by the stub"
echo "signing: every check held"
