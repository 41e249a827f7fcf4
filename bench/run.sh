#!/usr/bin/env bash
# Benchmarks the product against a peer, NSIS (Debian's `nsis`: makensis builds Windows
# installers on Linux), in one run, and prints one table:
#   install   a generated package (2,000 files of 4 KiB in 20 folders, one 50 MiB file, 2,000
#             registry string values) installed by the product (RunScript with its status
#             window, in bench_setup.exe), by an uncompressed NSIS installer of the same payload
#             built now (silent, and with its progress page closing itself at the end), by the
#             bare system calls, by the same calls repainting a one-label window, and by
#             RunScript without a window. Runs interleaved (A B C ..., A B C ..., ...), each
#             timed as a whole process from here: from starting wine to its end. Destination
#             C:\setupbench\dest for all, emptied between runs outside the time measured.
#   start-up  from starting the program to its first page painted: Setup.exe with a license
#             page, an NSIS installer with a license page; warm Wine server (measured by
#             startup_probe.exe from CreateProcess) and cold (server stopped; measured here from
#             starting wine, so it includes starting the server)
#   status    the product's status window alone: creating it, and one ShowStatus, also with
#             an X resource file (see below)
#   size      the i686 Setup.exe against a minimal NSIS installer and its stub
#   memory    peak working set of the product's RunScript path (bench_setup.exe, without the
#             status window) for scripts of 1,000, 100,000 and 1,000,000 lines
# Installs nsis when makensis is missing (as root, like scripts/bootstrap.sh). Needs nothing
# built: it builds what it runs.   bench/run.sh [RUNS]   (RUNS of each timed figure, default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
. "$root/scripts/build-env.sh"
. "$root/scripts/wine-env.sh"
say() { printf 'bench: %s\n' "$*" >&2; }

"$root/scripts/bootstrap.sh" >/dev/null

# --- NSIS --------------------------------------------------------------------------------
if ! command -v makensis >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { say "makensis missing; run as root to install nsis"; exit 1; }
    SUDO=sudo
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-cache policy nsis 2>/dev/null | grep -q 'Candidate: [0-9]'; then
    say "apt-get update"
    $SUDO apt-get update -qq
  fi
  say "installing nsis"
  $SUDO apt-get install -y -qq --no-install-recommends nsis >/dev/null
fi
nsisdir=$(makensis -HDRINFO 2>/dev/null | tr ' ,' '\n\n' | sed -n 's/^NSISDIR=//p' | head -n1)
nsis_version=$(makensis -VERSION 2>/dev/null)

# --- Build --------------------------------------------------------------------------------
arch=$(run_arch)
build="$root/build/$arch"
say "building ($arch programs run; Setup.exe's size from the i686 build)"
build_tree "$root" i686 Setup >/dev/null
build_tree "$root" "$arch" Setup bench_setup startup_probe >/dev/null
# The NSIS installers run as programs of the same architecture as the product here.
if [ "$arch" = x86_64 ]; then nsis_target=amd64-unicode; else nsis_target=x86-unicode; fi

wine_env "$build"
bin="$build/bin"
drive_c="$WINEPREFIX/drive_c"
benchdir='C:\setupbench'
linuxdir="$drive_c/setupbench"
nsisbuild="$build/bench-nsis"
tmp=$(mktemp -d)
xvfb_pid=""
hold_pid=""
# Wine ends its desktop process a few seconds after the session's last window closes; the
# next program with a window would then pay for starting it (Windows' desktop is always
# there). A window of our own, 1x1 and off the screen, keeps it for the warm measurements.
hold_desktop() {
  "$WINELOADER" "$bin/bench_setup.exe" hold "$benchdir" >/dev/null 2>&1 </dev/null &
  hold_pid=$!
  sleep 1
}
release_desktop() {
  [ -n "$hold_pid" ] && kill "$hold_pid" 2>/dev/null && wait "$hold_pid" 2>/dev/null || true
  hold_pid=""
}
cleanup() {
  release_desktop
  "$WINELOADER" "$bin/bench_setup.exe" clean "$benchdir" >/dev/null 2>&1 </dev/null || true
  "$root/scripts/wine-prefix.sh" "$build" stop || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb
"$root/scripts/wine-prefix.sh" "$build" start
hold_desktop

# Runs a Windows program, output into $tmp/out; fails with its error output.
wine_run() {
  if ! "$WINELOADER" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null; then
    say "failed: $*"; cat "$tmp/err" >&2; return 1
  fi
}
now_ns() { date +%s%N; }
# CPU time in ms of the children this shell has waited for (user + system), into $1. Runs in
# this shell: a subshell would count its own children only.
children_cpu_ms() {
  times >"$tmp/times"
  printf -v "$1" '%s' "$(tail -n1 "$tmp/times" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%.0f", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000 }')"
}
tck=$(getconf CLK_TCK)
process_cpu_ms() {  # CPU time of a running process, by pid
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] || { echo 0; return; }
  awk -v t="$tck" '{ printf "%.0f", ($14 + $15) * 1000 / t }' "/proc/$1/stat"
}
# The Wine server of this prefix (other prefixes may have theirs).
server_pid() {
  local p
  for p in $(pgrep wineserver || true); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
      echo "$p"; return
    fi
  done
}
# Runs a whole Windows process and sets t_wall (ms, from starting wine to its end) and t_cpu
# (ms of CPU it cost: the process, the Wine server and our virtual display's X server).
timed_run() {
  local start end c0 c1 s0 s1 x0 x1 srv
  srv=$(server_pid)
  s0=$(process_cpu_ms "$srv"); x0=$(process_cpu_ms "$xvfb_pid")
  children_cpu_ms c0
  start=$(now_ns)
  wine_run "$@"
  end=$(now_ns)
  children_cpu_ms c1
  s1=$(process_cpu_ms "$srv"); x1=$(process_cpu_ms "$xvfb_pid")
  t_wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", (e - s) / 1e6 }')
  t_cpu=$((c1 - c0 + s1 - s0 + x1 - x0))
}
field() { tr -d '\r' <"$tmp/out" | sed -n "s/^$1=//p"; }

# --- The package and the NSIS installers ---------------------------------------------------
say "preparing the package and building the NSIS installers (makensis $nsis_version, $nsis_target)"
wine_run "$bin/bench_setup.exe" clean "$benchdir"
wine_run "$bin/bench_setup.exe" prepare "$benchdir"
mkdir -p "$nsisbuild" "$linuxdir/nsis" "$linuxdir/start/Resource"

# The same payload; uncompressed; the settings an author would leave alone (the CRC check
# of the installer at start, no details shown) stay as NSIS has them.
nsis_payload() {  # $1: name of the installer, $2: its lines that differ
  cat >"$nsisbuild/$1.nsi" <<EOF
; Generated by bench/run.sh: the benchmark's payload as an NSIS installer.
Unicode true
Target $nsis_target
SetCompress off
Name "SetupBench"
OutFile "$linuxdir/nsis/$1.exe"
InstallDir "$benchdir\\dest"
RequestExecutionLevel admin
$2
Section
!include "$linuxdir/pkg/payload.nsh"
SectionEnd
EOF
  makensis -V1 -DPKG="$linuxdir/pkg" "$nsisbuild/$1.nsi" >&2
}
nsis_payload silent "SilentInstall silent"
nsis_payload progress "AutoCloseWindow true
Page instfiles"

# The start-up package: Setup.exe with a license page, and an NSIS installer with the same
# license text.
for i in $(seq 60); do
  printf 'License line %d: the licensee may install and use the benchmarked program.\r\n' "$i"
done >"$linuxdir/start/Resource/license.txt"
printf '[Info]\r\nCaption=Bench 1.0\r\nWelcome=Bench\r\n[Step1]\r\nLicense=License\r\nLicenseFile=Resource\\license.txt\r\n[Step2]\r\nDefaultDir=%s\\startdest\r\n' \
  "$benchdir" >"$linuxdir/start/Resource/interface.ini"
cp "$bin/Setup.exe" "$linuxdir/start/Setup.exe"
cat >"$nsisbuild/license.nsi" <<EOF
; Generated by bench/run.sh: an NSIS installer whose first page is a license.
Unicode true
Target $nsis_target
Name "SetupBench"
OutFile "$linuxdir/start/license.exe"
InstallDir "$benchdir\\startdest"
RequestExecutionLevel admin
LicenseData "$linuxdir/start/Resource/license.txt"
Page license
Page instfiles
Section
SectionEnd
EOF
makensis -V1 "$nsisbuild/license.nsi" >&2
# The smallest installer: one empty section, NSIS's default compressor (zlib), 32-bit.
cat >"$nsisbuild/minimal.nsi" <<EOF
; Generated by bench/run.sh: the smallest NSIS installer, for its size.
Unicode true
Name "Minimal"
OutFile "$nsisbuild/minimal.exe"
Section
SectionEnd
EOF
makensis -V1 "$nsisbuild/minimal.nsi" >&2

# --- Install speed ---------------------------------------------------------------------------
declare -A times cpu inproc
install_modes=(product nsis-silent nsis-progress bare window engine)
expected="2001 files,2000 values"
reset() {  # empties the destination; checks that the run before installed everything
  wine_run "$bin/bench_setup.exe" reset "$benchdir"
  local found
  found=$(field installed)
  if [ "$1" != none ] && [ "$found" != "$expected" ]; then
    say "$1 installed $found, not $expected"; exit 1
  fi
}
say "install: $runs interleaved runs of ${install_modes[*]}"
wine_run "$bin/bench_setup.exe" bare "$benchdir"  # brings the package into the file cache
reset bare
for r in $(seq "$runs"); do
  for mode in "${install_modes[@]}"; do
    case $mode in
      nsis-silent) timed_run "$linuxdir/nsis/silent.exe" ;;
      nsis-progress) timed_run "$linuxdir/nsis/progress.exe" ;;
      *) timed_run "$bin/bench_setup.exe" "$mode" "$benchdir"
         inproc[$mode]+="$(field ms) " ;;
    esac
    times[$mode]+="$t_wall "
    cpu[$mode]+="$t_cpu "
    say "  run $r $mode: $t_wall ms, CPU $t_cpu ms"
    reset "$mode"
  done
done

# --- Uninstall speed -----------------------------------------------------------------------
# The uninstaller's work without windows, inside the process: the package installed above
# (its Uninst.log and install record saved) and 20,000 files in one folder.
declare -A uninst
say "uninstall: $runs runs of the package and of a 20,000-file folder"
for r in $(seq "$runs"); do
  wine_run "$bin/bench_setup.exe" uninstpkg "$benchdir"
  t_pkg=$(field ms); uninst[pkg]+="$t_pkg "; uninst[pkg-left]=$(field left)
  wine_run "$bin/bench_setup.exe" uninstflat "$benchdir" 20000
  uninst[flat]+="$(field ms) "; uninst[flat-left]=$(field left)
  say "  run $r: package $t_pkg ms, 20,000 files $(field ms) ms"
done
reset none

# --- Start-up ------------------------------------------------------------------------------
declare -A startup
start_names=(setup nsis)
probe() {  # $1: setup|nsis; prints the probe's output into $tmp/out
  if [ "$1" = setup ]; then
    wine_run "$bin/startup_probe.exe" "Tavrick Installer - " Edit "$benchdir\\start\\Setup.exe"
  else
    wine_run "$bin/startup_probe.exe" "SetupBench Setup" RichEdit "$benchdir\\start\\license.exe"
  fi
}
say "start-up: $runs interleaved runs, warm Wine server"
probe setup  # the first start of a program after a pause loads more from the disk
for r in $(seq "$runs"); do
  for p in "${start_names[@]}"; do
    probe "$p"
    startup[$p-warm]+="$(field launch_ms) "
    say "  run $r $p warm: $(field launch_ms) ms (window seen at $(field found_ms) ms)"
  done
done
say "start-up: $runs interleaved runs, cold Wine server"
release_desktop
for r in $(seq "$runs"); do
  for p in "${start_names[@]}"; do
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    start=$(now_ns)
    probe "$p"
    t=$(awk -v s="$start" -v e="$(field painted_unix_ms)" 'BEGIN { printf "%.1f", e - s / 1e6 }')
    startup[$p-cold]+="$t "
    say "  run $r $p cold: $t ms (of which after the probe started it: $(field launch_ms) ms)"
  done
done
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
"$root/scripts/wine-prefix.sh" "$build" start
hold_desktop

# --- Status window --------------------------------------------------------------------------
# Where the product's time beyond the bare calls goes: the status window, created once and
# repainted at each step. Also measured with an X resource file: without any, libX11 looks for
# ~/.Xdefaults again whenever Wine's X11 driver makes a 1-bit pixmap (several per repaint);
# a desktop session loads X resources and does not pay this.
declare -A status
touch "$tmp/xresources"
say "status window: $runs runs, without and with an X resource file"
for r in $(seq "$runs"); do
  wine_run "$bin/bench_setup.exe" status "$benchdir"
  status[window]+="$(field window_ms) "; status[step]+="$(field us_per_status) "
  XENVIRONMENT="$tmp/xresources" wine_run "$bin/bench_setup.exe" status "$benchdir"
  status[step-x]+="$(field us_per_status) "
done

# --- Memory --------------------------------------------------------------------------------
declare -A memory
mem_lines=(1000 100000 1000000)
say "memory: scripts of ${mem_lines[*]} lines"
for n in "${mem_lines[@]}"; do
  wine_run "$bin/bench_setup.exe" memscript "$benchdir" "$n"
  script_bytes=$(stat -c %s "$linuxdir/mem/Resource/Setup.inf")
  wine_run "$bin/bench_setup.exe" memory "$benchdir"
  memory[$n]="$(field peak_before_kib) $(field peak_after_kib) $script_bytes $(field ms)"
  say "  $n lines: ${memory[$n]} (KiB before, KiB after, script bytes, ms)"
done

# --- Size ----------------------------------------------------------------------------------
size() { stat -c %s "$1"; }
setup_size=$(size "$root/build/i686/bin/Setup.exe")
minimal_size=$(size "$nsisbuild/minimal.exe")
stub_size=$(size "$nsisdir/Stubs/zlib-x86-unicode")
license_size=$(size "$linuxdir/start/license.exe")

# --- The table -----------------------------------------------------------------------------
# stats "v1 v2 ...": median min max
stats() {
  printf '%s\n' $1 | sort -g | awk '{ a[NR] = $1 } END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%.0f %.0f %.0f", m, a[1], a[NR] }'
}
med() { stats "$1" | cut -d' ' -f1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '| %s | %s | %s | %s |\n' "$@"; }
timed_row() {  # label, values, ratio text
  local s
  s=$(stats "$2")
  row "$1" "$(cut -d' ' -f1 <<<"$s")" "$(cut -d' ' -f2 <<<"$s") .. $(cut -d' ' -f3 <<<"$s")" "$3"
}

declare -A label=([nsis-silent]="NSIS, silent" [nsis-progress]="NSIS, progress page"
  [bare]="bare system calls" [window]="bare calls, repainted label"
  [engine]="RunScript without window")
wine_version=$("$WINELOADER" --version 2>/dev/null || echo wine)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
p=$(med "${times[product]}")
echo
echo "Benchmark of $(date +%F), $(nproc) cores ($cpu), $(uname -m) $wine_version, $arch programs"
echo "and NSIS $nsis_version $nsis_target; $runs runs of each timed figure, interleaved."
echo
row "figure" "median" "range" "ratio"
row "---" "---:" "---:" "---:"
row "**Install** (whole process, ms)" "" "" "to product"
timed_row "product: RunScript with status window" "${times[product]}" "1.00"
timed_row "NSIS, silent" "${times[nsis-silent]}" "$(ratio "$(med "${times[nsis-silent]}")" "$p")"
timed_row "NSIS, progress page" "${times[nsis-progress]}" "$(ratio "$(med "${times[nsis-progress]}")" "$p")"
timed_row "bare system calls" "${times[bare]}" "$(ratio "$(med "${times[bare]}")" "$p")"
timed_row "bare calls, repainted label" "${times[window]}" "$(ratio "$(med "${times[window]}")" "$p")"
timed_row "RunScript without window" "${times[engine]}" "$(ratio "$(med "${times[engine]}")" "$p")"
row "product / bare calls" "$(ratio "$p" "$(med "${times[bare]}")")" "" ""
row "product / NSIS silent" "$(ratio "$p" "$(med "${times[nsis-silent]}")")" "" ""
row "product / repainted label" "$(ratio "$p" "$(med "${times[window]}")")" "" ""
row "*CPU time of the install: process, Wine server, X server (ms)*" "" "" ""
pc=$(med "${cpu[product]}")
timed_row "product: RunScript with status window" "${cpu[product]}" "1.00"
for mode in nsis-silent nsis-progress bare window engine; do
  timed_row "${label[$mode]}" "${cpu[$mode]}" "$(ratio "$(med "${cpu[$mode]}")" "$pc")"
done
row "*Inside the process, install work only (ms)*" "" "" ""
timed_row "product: RunScript with status window" "${inproc[product]}" "1.00"
timed_row "bare system calls" "${inproc[bare]}" \
  "$(ratio "$(med "${inproc[bare]}")" "$(med "${inproc[product]}")")"
timed_row "bare calls, repainted label" "${inproc[window]}" \
  "$(ratio "$(med "${inproc[window]}")" "$(med "${inproc[product]}")")"
timed_row "RunScript without window" "${inproc[engine]}" \
  "$(ratio "$(med "${inproc[engine]}")" "$(med "${inproc[product]}")")"
row "*The status window inside the product*" "" "" ""
timed_row "creating and showing it, first window of the process (ms)" "${status[window]}" ""
timed_row "one ShowStatus (µs; the install makes about 8,000)" "${status[step]}" ""
timed_row "one ShowStatus with an X resource file (µs)" "${status[step-x]}" ""
row "**Uninstall** (inside the process, ms)" "" "" ""
timed_row "the package: 2,001 files, 21 folders, 2,000 values (left: ${uninst[pkg-left]})" "${uninst[pkg]}" ""
timed_row "20,000 files in one folder (left: ${uninst[flat-left]})" "${uninst[flat]}" ""
row "**Start-up to first page painted** (ms)" "" "" "to Setup.exe"
sw=$(med "${startup[setup-warm]}"); sc=$(med "${startup[setup-cold]}")
timed_row "Setup.exe, warm server" "${startup[setup-warm]}" "1.00"
timed_row "NSIS license page, warm server" "${startup[nsis-warm]}" "$(ratio "$(med "${startup[nsis-warm]}")" "$sw")"
timed_row "Setup.exe, cold server" "${startup[setup-cold]}" "1.00"
timed_row "NSIS license page, cold server" "${startup[nsis-cold]}" "$(ratio "$(med "${startup[nsis-cold]}")" "$sc")"
row "**Size** (bytes)" "" "" "to Setup.exe"
row "Setup.exe (i686)" "$setup_size" "" "1.00"
row "NSIS minimal installer (x86-unicode, zlib)" "$minimal_size" "" "$(ratio "$minimal_size" "$setup_size")"
row "NSIS stub alone (zlib-x86-unicode)" "$stub_size" "" "$(ratio "$stub_size" "$setup_size")"
row "NSIS license installer ($nsis_target)" "$license_size" "" ""
row "**Memory**: peak working set of RunScript, x86_64 (KiB)" "growth" "before .. after" "bytes per line"
for n in "${mem_lines[@]}"; do
  read -r before after bytes ms <<<"${memory[$n]}"
  row "$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$n") lines ($bytes bytes), 1 in 10 a registry value" \
    "$((after - before))" "$before .. $after" \
    "$(awk -v a="$after" -v b="$before" -v n="$n" 'BEGIN { printf "%.0f", (a - b) * 1024 / n }')"
done
