#!/usr/bin/env bash
# Signing a packed installer with a throwaway certificate, checked with osslsigncode and run
# under Wine: the native setuppack signs the Uninst.exe inside the package and the finished
# file, which is setupfront, Setup itself (PEM with the password in a file, PKCS#12 with it
# in the environment, never on a command line); the file verifies and installs the signed
# Uninst.exe; a flipped byte of the archive fails verification and is refused (at start in
# the first stream, at the Install press in the rest); data appended after the signature
# fails verification and is ignored.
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

cp "$bin/Uninst.exe" pkg/files/Uninst.exe
dest="Z:${work//\//\\}\\dest"
printf '[Info]\r\nCaption=Signed\r\n[Step2]\r\nDefaultDir=%s\r\n[Pack]\r\nProductVersion=1.0\r\n' "$dest" \
  > pkg/Resource/interface.ini
printf 'SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)Uninst.exe\r\n' > pkg/Resource/Setup.inf

# osslsigncode seen through a wrapper that keeps its command lines.
mkdir -p wrap
cat > wrap/osslsigncode <<WRAP
#!/bin/sh
echo "\$@" >> "$work/osslsigncode-args.txt"
exec "$(command -v osslsigncode)" "\$@"
WRAP
chmod +x wrap/osslsigncode

PATH="$work/wrap:$PATH" "$setuppack" --stub "$bin/setupfront.exe" pkg -o out/pem.exe \
  --sign-cert cert.pem --sign-key key.pem --sign-pass-file password.txt
P12_PASSWORD=p12-secret PATH="$work/wrap:$PATH" "$setuppack" --stub "$bin/setupfront.exe" pkg \
  -o out/p12.exe --sign-cert cert.p12 --sign-pass-env P12_PASSWORD
for f in pem p12; do
  osslsigncode verify -CAfile cert.pem -in "out/$f.exe" >verify.txt 2>&1 || { cat verify.txt; fail "$f.exe does not verify"; }
  "$setuppack" --list "out/$f.exe" >/dev/null || fail "$f.exe does not list as intact"
done
ok "PEM and PKCS#12 signed files verify"
if grep -q -e throwaway-secret -e p12-secret osslsigncode-args.txt; then fail "a password was on a command line"; fi
[ "$(grep -c -- '-readpass' osslsigncode-args.txt)" -eq 4 ] || fail "not every signing read its password from a file"
ok "passwords only in files"

run() { "$root/scripts/wine-run.sh" "$build" "$@"; }
driver() { run "$bin/UiDriver.exe" "$@"; }
wizard="Tavrick Installer - Signed"
# Starts a packed file and brings its wizard to the Install press; $pid is the program's.
to_install_press() {
  run "$1" & pid=$!
  driver wait "$wizard" 60000 >/dev/null || fail "$1 showed no wizard"
  driver wait-control "$wizard" '下一步(&N)' 30000 >/dev/null && driver click "$wizard" '下一步(&N)' ||
    fail "$1: no Next button"
  driver wait-control "$wizard" '安装(&S)' 30000 >/dev/null && driver click "$wizard" '安装(&S)' ||
    fail "$1: no Install button"
}
cancel() {
  driver wait-control "$wizard" '取消(&C)' 30000 >/dev/null && driver click "$wizard" '取消(&C)' || fail "no Cancel button"
}
# The signed file installs: the Uninst.exe it puts in place is the signed copy.
to_install_press out/pem.exe
driver wait-control "$wizard" '完成(&F)' 120000 >/dev/null && driver click "$wizard" '完成(&F)' ||
  fail "the signed file's installation did not finish"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the signed file ended with $status"
osslsigncode verify -CAfile cert.pem -in dest/Uninst.exe >verify.txt 2>&1 || { cat verify.txt; fail "the installed Uninst.exe is not signed"; }
ok "the signed file installs the signed Uninst.exe"
rm -rf dest

# A flipped byte of the archive's first stream (the header's 8 bytes at 48 give its size;
# the header is 160 bytes): verification fails and the program refuses it.
# The archive starts after the front program as the packer wrote it (compressed in place).
stub=$("$setuppack" --list out/pem.exe | sed -n 's/.*: front program \([0-9]*\) bytes.*/\1/p')
[ -n "$stub" ] || fail "setuppack --list names no front program"
first=$(od -An -tu8 -j $(( stub + 48 )) -N 8 out/pem.exe | tr -d ' ')
flip() {  # $1: file, $2: offset
  local orig
  orig=$(dd if="$1" bs=1 skip="$2" count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
  printf "$(printf '\\%03o' $(( orig ^ 1 )))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
cp out/pem.exe out/flipped.exe
flip out/flipped.exe $(( stub + 160 + first / 2 ))
if osslsigncode verify -CAfile cert.pem -in out/flipped.exe >/dev/null 2>&1; then fail "a flipped byte verifies"; fi
status=0
run out/flipped.exe & pid=$!
answer=$(driver answer "Tavrick 安装程序" ok || true)
wait "$pid" || status=$?
[ "$status" -eq 2 ] || fail "a flipped file ended with $status, not 2 ($answer)"
case $answer in *损坏*) ;; *) fail "no damage message for a flipped byte: $answer" ;; esac
ok "a flipped byte fails verification and is refused"

# A flipped byte of the rest stream, found while the wizard shows: its Install press refuses
# and nothing is installed.
cp out/pem.exe out/flipped-rest.exe
flip out/flipped-rest.exe $(( stub + 160 + first + 10 ))
if osslsigncode verify -CAfile cert.pem -in out/flipped-rest.exe >/dev/null 2>&1; then fail "a flipped byte verifies"; fi
to_install_press out/flipped-rest.exe
answer=$(driver answer "$wizard" ok || true)
case $answer in *未能完整解压*) ;; *) fail "no message at the Install press for a flipped byte of the rest: $answer" ;; esac
cancel
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the cancelled wizard ended with $status"
[ ! -e dest ] || fail "a flipped byte of the rest installed something"
ok "a flipped byte of the rest fails verification and refuses the installation"

# Data appended after the signature: verification fails; the program ignores it.
cp out/pem.exe out/appended.exe
printf 'appended after the signature' >> out/appended.exe
if osslsigncode verify -CAfile cert.pem -in out/appended.exe >/dev/null 2>&1; then fail "appended data verifies"; fi
run out/appended.exe & pid=$!
driver wait "$wizard" 60000 >/dev/null || fail "the file with appended data showed no wizard"
cancel
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the file with appended data ended with $status"
ok "appended data fails verification and is ignored"
echo "signing: every check held"
