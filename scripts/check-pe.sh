#!/usr/bin/env bash
# Checks that a built Setup.exe is what a clean 32-bit Windows can run safely: a PE32 i386
# GUI executable that imports, when it starts, only DLLs the system always takes from its own
# folder ("known DLLs"; everything else is delay-loaded after the DLL search is restricted),
# and that carries its manifest (asking for elevation) and its version information.
#   check-pe.sh PATH-TO-EXE
set -euo pipefail
exe=$1
tools=i686-w64-mingw32
desc=$(file -b "$exe")
case $desc in
  "PE32 executable (GUI) Intel 80386"*) echo "check-pe: $desc" ;;
  *) echo "check-pe: not a PE32 i386 GUI executable: $desc" >&2; exit 1 ;;
esac
known='^(kernel32|msvcrt|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|comdlg32|shlwapi|ws2_32|rpcrt4|setupapi)\.dll$'
dlls=$("$tools-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$dlls" ] || { echo "check-pe: no imports found" >&2; exit 1; }
bad=$(printf '%s\n' "$dlls" | grep -v -E "$known" || true)
if [ -n "$bad" ]; then
  echo "check-pe: imports DLLs that are not known DLLs:" $bad >&2
  exit 1
fi
echo "check-pe: imports" $dlls
resources=$("$tools-windres" -i "$exe" -O rc 2>/dev/null || true)
for want in 'VERSIONINFO' 'VALUE "ProductName"' 'requestedExecutionLevel level=""requireAdministrator""'; do
  if ! grep -qF "$want" <<<"$resources"; then
    echo "check-pe: resource missing: $want" >&2
    exit 1
  fi
done
echo "check-pe: manifest and version information present"
