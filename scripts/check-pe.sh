#!/usr/bin/env bash
# Checks that a built release program is what a clean Windows can run safely. Each option
# names one property the file must have; only the properties given are checked.
#
#   check-pe.sh EXE [OPTION...]
#     --arch i686|x86_64      the machine: PE32 i386 or PE32+ x86-64 (default i686)
#     --subsystem gui|console the subsystem
#     --imports "DLL..."      exactly these DLLs are imported when the program starts
#                             (known DLLs only: anything else is delay-loaded after the DLL
#                             search is restricted)
#     --delay "DLL..."        these DLLs are delay-loaded
#     --restricted A|W        the program restricts the DLL search at start: it looks up the
#                             restricting calls by name (SetDllDirectoryA or its wide twin)
#     --level LEVEL           the manifest asks for this execution level
#     --dpi-aware             the manifest declares DPI awareness (per monitor v2, system)
#     --name FILE             version information with this original file name
#     --max-size BYTES        the file is no larger
# DLL names go without ".dll", in any case.
set -euo pipefail
exe=$1
shift
arch=i686 subsystem= imports= delayed= restricted= level= dpi= name= max_size=
checked_imports=
while [ $# -gt 0 ]; do
  case $1 in
    --arch) arch=$2; shift ;;
    --subsystem) subsystem=$2; shift ;;
    --imports) imports=$2; checked_imports=1; shift ;;
    --delay) delayed=$2; shift ;;
    --restricted) restricted=$2; shift ;;
    --level) level=$2; shift ;;
    --dpi-aware) dpi=1 ;;
    --name) name=$2; shift ;;
    --max-size) max_size=$2; shift ;;
    *) echo "check-pe: unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
base=$(basename "$exe")
fail() { echo "check-pe: $base: $*" >&2; exit 1; }
[ -f "$exe" ] || fail "no such file: $exe"

case $arch in
  i686) tools=i686-w64-mingw32 format="PE32 executable" machine="Intel 80386" ;;
  x86_64) tools=x86_64-w64-mingw32 format="PE32+ executable" machine="x86-64" ;;
  *) echo "check-pe: unknown architecture: $arch" >&2; exit 2 ;;
esac

if [ -n "$subsystem" ]; then
  kind=GUI
  [ "$subsystem" = console ] && kind=console
  desc=$(file -b "$exe")
  case $desc in
    "$format ($kind) $machine"*) echo "check-pe: $base: $desc" ;;
    *) fail "not a $format ($kind) $machine: $desc" ;;
  esac
fi

if [ -n "$checked_imports" ]; then
  # A link-order change that turned a delay-loaded DLL back into an ordinary import would
  # load it before the search is restricted.
  want=$(for dll in $imports; do echo "$dll.dll"; done | tr 'A-Z' 'a-z' | sort -u | xargs)
  dlls=$("$tools-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | xargs)
  [ "$dlls" = "$want" ] || fail "start-up imports must be exactly ${want:-none}, found: ${dlls:-none}"
  echo "check-pe: $base: imports at start ${dlls:-none}"
fi

names=
if [ -n "$delayed$restricted" ]; then
  names=$("$tools-strings" -a "$exe")
fi
if [ -n "$delayed" ]; then
  # GNU ld leaves the delay-import directory entry empty, so the names are looked for among
  # the file's strings, where the delay-import data keeps them.
  lower=$(tr 'A-Z' 'a-z' <<<"$names" | sort -u)
  for dll in $delayed; do
    dll=$(tr 'A-Z' 'a-z' <<<"$dll")
    grep -qx "$dll.dll" <<<"$lower" || fail "delay-import name missing: $dll.dll"
  done
  # Every slot of the import address table holds, in the file, the name of an ordinary
  # import or the address of a delay-loaded function's loading thunk. Only the blocks' ends
  # are empty: one after each DLL imported at start, two around each delay-loaded one (the
  # delay-import library's head and tail). A thunk that the link dropped leaves its slot
  # empty, and the first call of that function jumps to address 0.
  pe=$("$tools-objdump" -p "$exe")
  read -r iat_rva iat_size < <(awk '/^Entry c /{print $3, $4}' <<<"$pe")
  image_base=$(awk '/^ImageBase/{print $2}' <<<"$pe")
  offset=
  while read -r _ _ size vma _ file_off _; do
    start=$((16#$vma - 16#$image_base))
    if ((16#$iat_rva >= start && 16#$iat_rva < start + 16#$size)); then
      offset=$((16#$file_off + 16#$iat_rva - start))
    fi
  done < <("$tools-objdump" -h "$exe" | grep -E '^ *[0-9]+ ')
  [ -n "$offset" ] || fail "no import address table"
  slot=4
  [ "$arch" = x86_64 ] && slot=8
  columns=$(printf -- '- %.0s' $(seq "$slot"))
  # shellcheck disable=SC2086
  empty=$(od -An -v -t x1 -j "$offset" -N $((16#$iat_size)) "$exe" | tr -s ' ' '\n' |
          grep -v '^$' | paste -d '\0' $columns | grep -c '^0*$' || true)
  starts=$(grep -c '^[[:space:]]*DLL Name: ' <<<"$pe" || true)
  wanted=$((starts + 2 * $(wc -w <<<"$delayed")))
  [ "$empty" -eq "$wanted" ] ||
    fail "import address table: $empty empty slots, $wanted expected: a delay-loaded function lost its thunk"
  echo "check-pe: $base: delay-loaded $delayed"
fi
if [ -n "$restricted" ]; then
  for call in SetDefaultDllDirectories "SetDllDirectory$restricted" SetSearchPathMode; do
    grep -qx "$call" <<<"$names" || fail "DLL search restriction missing: $call"
  done
  echo "check-pe: $base: DLL search restricted at start"
fi

if [ -n "$level$dpi$name" ]; then
  resources=$("$tools-windres" -i "$exe" -O rc 2>/dev/null || true)
  wants=()
  [ -n "$level" ] && wants+=("requestedExecutionLevel level=\"\"$level\"\"")
  [ -n "$dpi" ] && wants+=('>true</dpiAware>' '>PerMonitorV2, System</dpiAwareness>')
  [ -n "$name" ] && wants+=('VERSIONINFO' 'VALUE "ProductName"' "VALUE \"OriginalFilename\", \"$name\"")
  for want in "${wants[@]}"; do
    grep -qF "$want" <<<"$resources" || fail "resource missing: $want"
  done
  echo "check-pe: $base: manifest and version information present"
fi

if [ -n "$max_size" ]; then
  size=$(stat -c %s "$exe")
  echo "check-pe: $base is $size bytes ($((size / 1024)) KiB), at most $max_size allowed"
  [ "$size" -le "$max_size" ] || fail "too large"
fi
exit 0
