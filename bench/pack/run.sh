#!/usr/bin/env bash
# Packed installers against NSIS's compressed installers of the same payload (LZMA, solid,
# as an author would choose for the smallest file), in one run on one machine:
#   size      the packed file (i686 setupfront, as shipped) and the NSIS installer
#             (x86-unicode), for the demo package and the benchmark's payload
#   start-up  from starting the file to its first page painted (a license page in both):
#             the packed file unpacks everything first, NSIS reads its header only
#   install   the whole process, from starting the file to its end, driven through three
#             pages each (license, folder, finish), for the benchmark's payload
# RUNS (default 3) of each timed figure, interleaved.   bench/pack/run.sh [RUNS]
# Needs makensis (bench/run.sh installs nsis as root when it is missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-3}
. "$root/scripts/build-env.sh"
. "$root/scripts/wine-env.sh"
say() { printf 'bench-pack: %s\n' "$*" >&2; }
"$root/scripts/bootstrap.sh" >/dev/null
command -v makensis >/dev/null || { say "makensis missing: run bench/run.sh once (it installs nsis)"; exit 1; }

arch=$(run_arch)
build="$root/build/$arch"
say "building"
build_tree "$root" i686 Setup setupfront >/dev/null
build_tree "$root" "$arch" Setup Uninst setupfront bench_setup startup_probe UiDriver DemoApp DemoService >/dev/null
cmake -S "$root" -B "$root/build/bench-pack" -DSETUP_HOST_SANITIZERS=OFF -DSETUP_BUILD_TESTS=OFF \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/bench-pack" -j 2 --target setuppack >/dev/null
setuppack="$root/build/bench-pack/src/pack/setuppack"
if [ "$arch" = x86_64 ]; then nsis_target=amd64-unicode; else nsis_target=x86-unicode; fi

wine_env "$build"
bin="$build/bin"
benchdir='C:\setupbench'
linuxdir="$WINEPREFIX/drive_c/setupbench"
work="$build/bench-pack"
tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
  forget_restart_list
  "$WINELOADER" "$bin/bench_setup.exe" clean "$benchdir" >/dev/null 2>&1 </dev/null || true
  "$root/scripts/wine-prefix.sh" "$build" stop || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb
"$root/scripts/wine-prefix.sh" "$build" start
wine_run() {
  if ! "$WINELOADER" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null; then
    say "failed: $*"; cat "$tmp/err" >&2; return 1
  fi
}
field() { tr -d '\r' <"$tmp/out" | sed -n "s/^$1=//p"; }
driver() {
  "$WINELOADER" "$bin/UiDriver.exe" "$@" >"$tmp/driver" 2>&1 </dev/null || { say "UiDriver $*: $(cat "$tmp/driver")"; return 1; }
}
# Every run of a packed file registers its files for deletion at the restart; the list is
# emptied before and after, so that one run's list does not weigh on the next.
forget_restart_list() {
  "$WINELOADER" reg delete 'HKLM\System\CurrentControlSet\Control\Session Manager' \
    /v PendingFileRenameOperations /f >/dev/null 2>&1 </dev/null || true
}
now_ns() { date +%s%N; }

forget_restart_list

# --- payloads ---------------------------------------------------------------------------------
say "payloads and installers (makensis $(makensis -VERSION))"
rm -rf "$work" && mkdir -p "$work"
wine_run "$bin/bench_setup.exe" clean "$benchdir"
wine_run "$bin/bench_setup.exe" prepare "$benchdir"
for i in $(seq 60); do
  printf 'License line %d: the licensee may install and use the benchmarked program.\r\n' "$i"
done >"$work/license.txt"
# The benchmark's package with a license page, for a Setup.exe of each architecture.
bench_package() {  # $1: folder, $2: Setup.exe
  mkdir -p "$1"
  cp -r "$linuxdir/pkg/Resource" "$linuxdir/pkg/src" "$1/"
  cp "$2" "$1/Setup.exe"
  cp "$work/license.txt" "$1/Resource/license.txt"
  printf '[Info]\r\nCaption=Bench 1.0\r\n[Step1]\r\nLicenseFile=Resource\\license.txt\r\n[Step2]\r\nDefaultDir=%s\\dest\r\n' \
    "$benchdir" >"$1/Resource/interface.ini"
}
bench_package "$work/bench-i686" "$root/build/i686/bin/Setup.exe"
bench_package "$work/bench-run" "$bin/Setup.exe"
# The demo package as scripts/demo.sh lays it out.
demo_package() {  # $1: folder, $2: build tree's bin
  local src="$root/examples/demo"
  mkdir -p "$1/Resource" "$1/files"
  for f in interface.ini Setup.inf license.txt tips.txt; do iconv -f UTF-8 -t CP936 "$src/Resource/$f" >"$1/Resource/$f"; done
  iconv -f UTF-8 -t CP936 "$src/files/demo.cfg" >"$1/files/demo.cfg"
  cp "$src/files/TavrickShared.dat" "$2/DemoApp.exe" "$2/DemoService.exe" "$2/Uninst.exe" "$1/files/"
  cp "$2/Setup.exe" "$1/"
}
demo_package "$work/demo-run" "$bin"
pack() { "$setuppack" --no-check --stub "$2" "$1" -o "$3" >/dev/null; }
pack "$work/bench-i686" "$root/build/i686/bin/setupfront.exe" "$work/bench-i686.exe"
pack "$work/bench-run" "$bin/setupfront.exe" "$linuxdir/bench-packed.exe"
pack "$work/demo-run" "$bin/setupfront.exe" "$linuxdir/demo-packed.exe"
# The demo for its size: the i686 programs where this tree's are not i686.
if [ "$arch" = i686 ]; then
  cp "$linuxdir/demo-packed.exe" "$work/demo-i686.exe"
  cp -r "$work/demo-run" "$work/demo-i686"
else
  build_tree "$root" i686 Uninst DemoApp DemoService >/dev/null
  demo_package "$work/demo-i686" "$root/build/i686/bin"
  pack "$work/demo-i686" "$root/build/i686/bin/setupfront.exe" "$work/demo-i686.exe"
fi
# NSIS: the same files, LZMA solid, a license page, the folder page and the progress page.
# The license page shows the package's own license: the demo's Chinese text (from its UTF-8
# source, with the mark that makes NSIS read it so), the bench's license otherwise.
printf '\xef\xbb\xbf' >"$work/demo-license.txt"
cat "$root/examples/demo/Resource/license.txt" >>"$work/demo-license.txt"
nsis() {  # $1: output, $2: target, $3: package folder, $4: lines that install the payload, [$5: license]
  cat >"$tmp/installer.nsi" <<NSI
Unicode true
Target $2
SetCompressor /SOLID lzma
Name "SetupBench"
OutFile "$1"
InstallDir "$benchdir\\dest"
RequestExecutionLevel admin
LicenseData "${5:-$work/license.txt}"
Page license
Page directory
Page instfiles
Section
$4
SectionEnd
NSI
  makensis -V1 -DPKG="$3" "$tmp/installer.nsi" >&2
}
nsis "$work/bench-nsis-x86.exe" x86-unicode "$linuxdir/pkg" "!include \"$linuxdir/pkg/payload.nsh\""
nsis "$linuxdir/bench-nsis.exe" "$nsis_target" "$linuxdir/pkg" "!include \"$linuxdir/pkg/payload.nsh\""
nsis "$work/demo-nsis-x86.exe" x86-unicode "$work/demo-i686" "SetOutPath \"\$INSTDIR\"
File /r \"$work/demo-i686/*\"" "$work/demo-license.txt"
nsis "$linuxdir/demo-nsis.exe" "$nsis_target" "$work/demo-run" "SetOutPath \"\$INSTDIR\"
File /r \"$work/demo-run/*\"" "$work/demo-license.txt"

# --- start-up ---------------------------------------------------------------------------------
declare -A startup install
say "start-up: $runs interleaved runs"
probe() {  # $1: packed|nsis, $2: demo|bench
  if [ "$1" = packed ]; then
    STARTUP_PROBE_ANY_PROCESS=1 wine_run "$bin/startup_probe.exe" "Tavrick Installer - " Edit "$benchdir\\$2-packed.exe"
  else
    wine_run "$bin/startup_probe.exe" "SetupBench Setup" RichEdit "$benchdir\\$2-nsis.exe"
  fi
}
probe packed demo  # the first start after a pause loads more from the disk
for r in $(seq "$runs"); do
  for p in demo bench; do
    for k in packed nsis; do
      probe "$k" "$p"
      startup[$p-$k]+="$(field launch_ms) "
      say "  run $r $p $k: $(field launch_ms) ms"
    done
  done
done

# --- install ----------------------------------------------------------------------------------
# The payload's 2,001 files and 2,000 values; Setup.exe adds Uninst.log.
declare -A expected=([packed]="2002 files,2000 values" [nsis]="2001 files,2000 values")
reset() {
  wine_run "$bin/bench_setup.exe" reset "$benchdir"
  [ "$1" = none ] || [ "$(field installed)" = "${expected[$1]}" ] || { say "$1 installed $(field installed)"; exit 1; }
}
press_nsis() {  # presses the NSIS window's button as soon as it is there (two minutes at most)
  local i
  for i in $(seq 1200); do
    "$WINELOADER" "$bin/UiDriver.exe" click "SetupBench Setup" "$1" >/dev/null 2>&1 </dev/null && return 0
    sleep 0.1
  done
  say "no NSIS button $1"
  return 1
}
timed_install() {  # $1: packed|nsis
  local start end pid
  start=$(now_ns)
  if [ "$1" = packed ]; then
    "$WINELOADER" "$linuxdir/bench-packed.exe" >/dev/null 2>&1 </dev/null & pid=$!
    driver wait-control "Tavrick Installer - " "下一步(&N)" 60000
    driver click "Tavrick Installer - " "下一步(&N)"
    driver wait-control "Tavrick Installer - " "安装(&S)" 20000
    driver click "Tavrick Installer - " "安装(&S)"
    driver wait-control "Tavrick Installer - " "完成(&F)" 120000
    driver click "Tavrick Installer - " "完成(&F)"
  else
    "$WINELOADER" "$linuxdir/bench-nsis.exe" >/dev/null 2>&1 </dev/null & pid=$!
    # NSIS's window is a dialog (#32770), which the driver's waiting takes for a message box:
    # its buttons are pressed as soon as a press succeeds.
    press_nsis "I &Agree" && press_nsis "&Install" && press_nsis "&Close"
  fi
  wait "$pid" || true
  end=$(now_ns)
  t_wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", (e - s) / 1e6 }')
}
say "install: $runs interleaved runs"
reset none
for r in $(seq "$runs"); do
  for k in packed nsis; do
    timed_install "$k"
    install[$k]+="$t_wall "
    say "  run $r $k: $t_wall ms"
    reset "$k"
  done
done

# --- the table --------------------------------------------------------------------------------
stats() {
  printf '%s\n' $1 | sort -g | awk '{ a[NR] = $1 } END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%.0f %.0f %.0f", m, a[1], a[NR] }'
}
med() { stats "$1" | cut -d' ' -f1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '| %s | %s | %s | %s |\n' "$@"; }
timed_row() { local s; s=$(stats "$2"); row "$1" "$(cut -d' ' -f1 <<<"$s")" "$(cut -d' ' -f2 <<<"$s") .. $(cut -d' ' -f3 <<<"$s")" "$3"; }
size() { stat -c %s "$1"; }
echo
echo "Packed installers against NSIS LZMA solid, $(date +%F), $(nproc) cores, $arch programs timed, $runs runs interleaved."
echo
row "figure" "median" "range" "to NSIS"
row "---" "---:" "---:" "---:"
row "**Size** (bytes, i686 / x86-unicode)" "" "" ""
for p in demo bench; do
  row "$p: packed file" "$(size "$work/$p-i686.exe")" "" "$(ratio "$(size "$work/$p-i686.exe")" "$(size "$work/$p-nsis-x86.exe")")"
  row "$p: NSIS, LZMA solid" "$(size "$work/$p-nsis-x86.exe")" "" "1.00"
done
row "**Start-up to the first page painted** (ms)" "" "" ""
for p in demo bench; do
  timed_row "$p: packed file" "${startup[$p-packed]}" "$(ratio "$(med "${startup[$p-packed]}")" "$(med "${startup[$p-nsis]}")")"
  timed_row "$p: NSIS, LZMA solid" "${startup[$p-nsis]}" "1.00"
done
row "**Install, three pages driven** (whole process, ms)" "" "" ""
timed_row "bench: packed file" "${install[packed]}" "$(ratio "$(med "${install[packed]}")" "$(med "${install[nsis]}")")"
timed_row "bench: NSIS, LZMA solid" "${install[nsis]}" "1.00"
