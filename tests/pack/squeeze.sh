#!/usr/bin/env bash
# The in-place compression under Wine, through the real programs: the probe program
# (tests/fixtures/SqueezeProbe.cpp) compressed with setuppack --squeeze runs as it does
# uncompressed, started by the system and at another base inside SqueezeHost (the start code
# relocating it); a flipped byte of its compressed data gets the damage message and exit
# code 2, with nothing of the program run; a program without the start code is refused.
#   squeeze.sh BUILD-DIR SETUPPACK
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
setuppack=$2
bin="$build/bin"
[ -x "$setuppack" ] || { echo "squeeze: no native setuppack at $setuppack (scripts/test.sh builds it first)" >&2; exit 1; }
work="$build/pack-squeeze"
rm -rf "$work" && mkdir -p "$work"
cd "$work"
fail() { echo "squeeze: FAILED: $*" >&2; exit 1; }
ok() { echo "squeeze: ok: $*"; }
run() { "$root/scripts/wine-run.sh" "$build" "$@" | tr -d '\r'; }

"$setuppack" --squeeze "$bin/SqueezeProbe.exe" -o probe.exe >/dev/null
[ "$(stat -c %s probe.exe)" -lt $(( $(stat -c %s "$bin/SqueezeProbe.exe") / 2 )) ] || fail "the probe did not get smaller"
expect_all_ok() {  # $1: what, $2: output
  grep -q '^FAILED' <<<"$2" && fail "$1: $(grep '^FAILED' <<<"$2" | tr '\n' ' ')"
  [ "$(grep -c '^ok ' <<<"$2")" -eq 7 ] || fail "$1: not every check ran: $2"
  return 0
}
out=$(run probe.exe) || fail "the compressed probe ended with $?: $out"
expect_all_ok "started by the system" "$out"
ok "the compressed probe runs"
out=$(run "$bin/SqueezeHost.exe" probe.exe 'C:\squeeze-hosted.exe') || fail "the hosted probe ended with $?: $out"
grep -qx moved <<<"$out" || fail "the probe was not moved to another base: $out"
expect_all_ok "at another base" "$out"
ok "the compressed probe runs relocated"

# A flipped byte of the compressed data (the last section, most of which it is).
cp probe.exe flipped.exe
size=$(stat -c %s flipped.exe)
at=$(( size - 8192 ))
orig=$(dd if=flipped.exe bs=1 skip="$at" count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
printf "$(printf '\\%03o' $(( orig ^ 0x40 )))" | dd of=flipped.exe bs=1 seek="$at" conv=notrunc 2>/dev/null
status=0
run flipped.exe >flipped.txt & pid=$!
answer=$(run "$bin/UiDriver.exe" answer "Tavrick 安装程序" ok || true)
wait "$pid" || status=$?
[ "$status" -eq 2 ] || fail "a flipped byte ended with $status, not 2 ($answer)"
case $answer in *损坏*) ;; *) fail "no damage message for a flipped byte: $answer" ;; esac
! grep -q '^ok ' flipped.txt || fail "the damaged program ran"
ok "a flipped byte of the compressed data is refused"

if "$setuppack" --squeeze "$bin/UiDriver.exe" -o nostart.exe 2>err.txt; then fail "a program without the start code was compressed"; fi
grep -q "no start code" err.txt || fail "no reason given for a program without the start code: $(cat err.txt)"
[ ! -e nostart.exe ] || fail "a refused program left a file"
ok "a program without the start code is refused"
echo "squeeze: every check held"
