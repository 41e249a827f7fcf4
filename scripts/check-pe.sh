#!/usr/bin/env bash
# Checks that a built Setup.exe is what a clean 32-bit Windows can run safely: a PE32 i386
# GUI executable that imports, when it starts, only DLLs the system always takes from its own
# folder ("known DLLs"; everything else is delay-loaded after the DLL search is restricted),
# and that carries its manifest (asking for elevation) and its version information.
#   check-pe.sh PATH-TO-EXE [DELAY-LOADED-DLL...]
# The delay-loaded DLLs default to Setup.exe's; Uninst.exe names its own.
set -euo pipefail
exe=$1
shift
delayed=("$@")
[ ${#delayed[@]} -gt 0 ] || delayed=(user32 gdi32 advapi32 shell32 ole32 imm32)
tools=i686-w64-mingw32
desc=$(file -b "$exe")
case $desc in
  "PE32 executable (GUI) Intel 80386"*) echo "check-pe: $desc" ;;
  *) echo "check-pe: not a PE32 i386 GUI executable: $desc" >&2; exit 1 ;;
esac
# At start exactly KERNEL32 and msvcrt, both known DLLs: a link-order change that turned a
# delay-loaded DLL back into an ordinary import would load it before the search is restricted.
dlls=$("$tools-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | xargs)
if [ "$dlls" != "kernel32.dll msvcrt.dll" ]; then
  echo "check-pe: start-up imports must be exactly kernel32.dll and msvcrt.dll, found: ${dlls:-none}" >&2
  exit 1
fi
echo "check-pe: imports at start" $dlls
# The delay-loaded DLLs: GNU ld leaves the delay-import directory entry empty, so their
# names are looked for among the file's strings, where the delay-import data keeps them.
names=$("$tools-strings" -a "$exe" | tr 'A-Z' 'a-z' | sort -u)
for dll in "${delayed[@]}"; do
  if ! grep -qx "$dll.dll" <<<"$names"; then
    echo "check-pe: delay-import name missing: $dll.dll" >&2
    exit 1
  fi
done
echo "check-pe: delay-loaded ${delayed[*]}"
resources=$("$tools-windres" -i "$exe" -O rc 2>/dev/null || true)
for want in 'VERSIONINFO' 'VALUE "ProductName"' 'requestedExecutionLevel level=""requireAdministrator""'; do
  if ! grep -qF "$want" <<<"$resources"; then
    echo "check-pe: resource missing: $want" >&2
    exit 1
  fi
done
echo "check-pe: manifest and version information present"
