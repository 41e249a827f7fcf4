#!/usr/bin/env bash
# Checks that a built setupcheck.exe ships like Setup.exe: a PE32 i386 console executable
# that imports only system DLLs (KERNEL32 and msvcrt, both known DLLs), and carries its
# manifest and version information.
#   check-setupcheck-pe.sh PATH-TO-EXE
set -euo pipefail
exe=$1
tools=i686-w64-mingw32
desc=$(file -b "$exe")
case $desc in
  "PE32 executable (console) Intel 80386"*) echo "check-setupcheck-pe: $desc" ;;
  *) echo "check-setupcheck-pe: not a PE32 i386 console executable: $desc" >&2; exit 1 ;;
esac
dlls=$("$tools-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | xargs)
if [ "$dlls" != "kernel32.dll msvcrt.dll" ]; then
  echo "check-setupcheck-pe: imports must be exactly kernel32.dll and msvcrt.dll, found: ${dlls:-none}" >&2
  exit 1
fi
echo "check-setupcheck-pe: imports $dlls"
# The DLL search is restricted at start: the restricting calls are looked up by name.
names=$("$tools-strings" -a "$exe")
for want in SetDefaultDllDirectories SetDllDirectoryA; do
  if ! grep -qx "$want" <<<"$names"; then
    echo "check-setupcheck-pe: DLL search restriction missing: $want" >&2
    exit 1
  fi
done
resources=$("$tools-windres" -i "$exe" -O rc 2>/dev/null || true)
for want in 'VERSIONINFO' 'VALUE "OriginalFilename", "setupcheck.exe"' 'requestedExecutionLevel level=""asInvoker""'; do
  if ! grep -qF "$want" <<<"$resources"; then
    echo "check-setupcheck-pe: resource missing: $want" >&2
    exit 1
  fi
done
echo "check-setupcheck-pe: DLL search restricted, manifest and version information present"
