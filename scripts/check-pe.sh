#!/usr/bin/env bash
# Checks that a built Setup.exe is what a clean 32-bit Windows can run: a PE32 i386 GUI
# executable whose imports are system DLLs only (no compiler runtime DLL).
#   check-pe.sh PATH-TO-EXE
set -euo pipefail
exe=$1
desc=$(file -b "$exe")
case $desc in
  "PE32 executable (GUI) Intel 80386"*) echo "check-pe: $desc" ;;
  *) echo "check-pe: not a PE32 i386 GUI executable: $desc" >&2; exit 1 ;;
esac
system='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|imm32|msvcrt|shlwapi|uuid|version|winmm|ws2_32)\.dll$'
dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$dlls" ] || { echo "check-pe: no imports found" >&2; exit 1; }
bad=$(printf '%s\n' "$dlls" | grep -v -E "$system" || true)
if [ -n "$bad" ]; then
  echo "check-pe: imports that are not system DLLs:" $bad >&2
  exit 1
fi
echo "check-pe: imports" $dlls
