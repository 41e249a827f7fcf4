#!/usr/bin/env bash
# scripts/check-pe.sh refuses a file that lacks a property it is asked for: each case asks the
# built Setup.exe for one property it does not have, and the check must fail on it.
#   check-pe-refuses.sh CHECK-PE-SCRIPT SETUP-EXE
set -uo pipefail
check=$1
exe=$2
status=0
while IFS='|' read -r what options; do
  if eval "\"\$check\" \"\$exe\" $options" >/dev/null 2>&1; then
    echo "check-pe-refuses: not refused: $what" >&2
    status=1
  else
    echo "check-pe-refuses: refused: $what"
  fi
done <<'CASES'
another machine|--arch x86_64 --subsystem gui
another subsystem|--subsystem console
a start-up import missing|--imports kernel32
a start-up import more|--imports "kernel32 msvcrt user32"
a delay-loaded DLL absent|--delay "user32 version"
the other restricting call|--restricted W
another execution level|--level asInvoker
another original file name|--name Uninst.exe
a smaller size bound|--max-size 1024
CASES
exit $status
