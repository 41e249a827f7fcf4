#!/usr/bin/env bash
# Runs a Windows program of a build tree under Wine: wine-run.sh BUILD-DIR PROGRAM [ARGS...]
# CMake uses it as the emulator, so CTest runs every test program through it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
build=$(cd "$1" && pwd); shift
wine_env "$build"
"$here/wine-prefix.sh" "$build"
# The program's output goes through files: Wine's helper processes (services.exe and the
# like) that the program starts inherit its standard handles and outlive it, and a caller
# reading a pipe (CTest) would wait for them forever.
out=$(mktemp); err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
"$WINELOADER" "$@" >"$out" 2>"$err" </dev/null || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
