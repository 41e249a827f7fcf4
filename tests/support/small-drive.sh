#!/usr/bin/env bash
# Runs a Windows program of a build tree with a small drive of its own, to meet a full disk
# for real: a tmpfs of SIZE is mounted and mapped to the drive LETTER of the tree's Wine prefix
# (a link in its dosdevices folder), and the program finds the drive's root in the variable
# SETUP_SMALL_DRIVE ("T:\"). With SMALL_DRIVE_READONLY=LETTER the same drive is also seen
# read-only under that letter (a read-only bind mount), named in SETUP_READONLY_DRIVE: as root,
# Unix permissions do not stop Wine from writing, a read-only mount does. Mounting needs root, as CI runs; where it is refused the script
# says so and exits with 77, which CTest reports as a skipped test, never as a pass.
#   small-drive.sh BUILD-DIR SIZE LETTER PROGRAM [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/wine-env.sh"
build=$(cd "$1" && pwd); size=$2; letter=$(tr 'A-Z' 'a-z' <<<"$3"); shift 3
wine_env "$build"
"$root/scripts/wine-prefix.sh" "$build"

link="$WINEPREFIX/dosdevices/$letter:"
if [ -e "$link" ] || [ -L "$link" ]; then
  echo "small-drive: drive $letter: is already mapped in $WINEPREFIX" >&2
  exit 1
fi
mnt=$(mktemp -d "${TMPDIR:-/tmp}/small-drive.XXXXXX")
if ! why=$(mount -t tmpfs -o "size=$size" tmpfs "$mnt" 2>&1); then
  rmdir "$mnt"
  echo "small-drive: SKIPPED: cannot mount a $size tmpfs here (${why:-refused}); the full-disk cases did not run"
  exit 77
fi
ro_mnt=""
ro_link=""
cleanup() {
  if [ -n "$ro_link" ]; then rm -f "$ro_link"; fi
  if [ -n "$ro_mnt" ]; then
    umount "$ro_mnt" 2>/dev/null || umount -l "$ro_mnt" 2>/dev/null || true
    rmdir "$ro_mnt" 2>/dev/null || true
  fi
  rm -f "$link"
  umount "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null || true
  rmdir "$mnt" 2>/dev/null || true
}
trap cleanup EXIT
ln -s "$mnt" "$link"
echo "small-drive: $size tmpfs at $mnt is drive ${letter^^}:"
if [ -n "${SMALL_DRIVE_READONLY:-}" ]; then
  ro_letter=$(tr 'A-Z' 'a-z' <<<"$SMALL_DRIVE_READONLY")
  ro_mnt=$(mktemp -d "${TMPDIR:-/tmp}/small-drive-ro.XXXXXX")
  if why=$(mount --bind "$mnt" "$ro_mnt" 2>&1 && mount -o remount,bind,ro "$ro_mnt" 2>&1); then
    ro_link="$WINEPREFIX/dosdevices/$ro_letter:"
    ln -s "$ro_mnt" "$ro_link"
    export SETUP_READONLY_DRIVE="${ro_letter^^}:\\"
    echo "small-drive: the same drive read-only is ${ro_letter^^}:"
  else
    echo "small-drive: no read-only view (${why:-refused}); its cases skip"
  fi
fi
status=0
SETUP_SMALL_DRIVE="${letter^^}:\\" "$root/scripts/wine-run.sh" "$build" "$@" || status=$?
exit "$status"
