#!/usr/bin/env bash
# Makes a delay-import library for a system DLL from the cross compiler's import library:
# a program linked with it loads the DLL on the first call of one of its functions, not
# when the program starts.
#   delay-import-lib.sh TRIPLE DLL-NAME OUT-LIBRARY
set -euo pipefail
triple=$1; name=$2; out=$3
import_lib=/usr/$triple/lib/lib$name.a
[ -f "$import_lib" ] || { echo "delay-import-lib: no $import_lib" >&2; exit 1; }
def=$(mktemp); trap 'rm -f "$def"' EXIT
{
  echo "LIBRARY $name.dll"
  echo "EXPORTS"
  # Every function the import library names: "__imp__Name@N" (i686) or "__imp_Name".
  "$triple-nm" "$import_lib" 2>/dev/null | sed -n 's/^[0-9a-f]* I __imp_\(.*\)$/\1/p' |
    if [ "$triple" = i686-w64-mingw32 ]; then sed 's/^_//'; else cat; fi | sort -u
} >"$def"
# 32-bit stdcall names keep their "@N" for the linker, the DLL's names are without it.
kill=()
[ "$triple" = i686-w64-mingw32 ] && kill=(--kill-at)
"$triple-dlltool" "${kill[@]}" --input-def "$def" --dllname "$name.dll" --output-delaylib "$out"
