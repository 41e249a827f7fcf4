#!/usr/bin/env bash
# Runs a Windows program of a build tree with a folder reachable under other names, made from
# the Unix side, which Wine cannot make itself: C:\linktest-N\guarded (holding Desktop\ and
# keep.txt), a link C:\linktest-N\app\link pointing at it, and a drive letter mapped onto it
# (a link in the prefix's dosdevices folder). The program finds the folder's base in
# SETUP_LINK_TEST ("C:\linktest-N\") and the drive in SETUP_LINK_DRIVE ("Q:").
#   linked-folders.sh BUILD-DIR LETTER PROGRAM [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/wine-env.sh"
build=$(cd "$1" && pwd); letter=$(tr 'A-Z' 'a-z' <<<"$2"); shift 2
wine_env "$build"
"$root/scripts/wine-prefix.sh" "$build"

drive="$WINEPREFIX/dosdevices/$letter:"
if [ -e "$drive" ] || [ -L "$drive" ]; then
  echo "linked-folders: drive $letter: is already mapped in $WINEPREFIX" >&2
  exit 1
fi
base=$(mktemp -d "$WINEPREFIX/drive_c/linktest-XXXXXX")
cleanup() {
  rm -f "$drive"
  rm -rf "$base"
}
trap cleanup EXIT
mkdir -p "$base/guarded/Desktop" "$base/app"
printf keep >"$base/guarded/keep.txt"
ln -s "$base/guarded" "$base/app/link"
ln -s "$base/guarded" "$drive"
export SETUP_LINK_TEST="C:\\$(basename "$base")\\"
export SETUP_LINK_DRIVE="$(tr 'a-z' 'A-Z' <<<"$letter"):"
export WINEDEBUG=${WINEDEBUG:--all}
"$root/scripts/wine-run.sh" "$build" "$@"
