#!/usr/bin/env bash
# Measures the installation of a generated package (2,000 files of 4 KiB in 20 folders, one
# 50 MiB file, 2,000 registry string values) by RunScript with its status window, against
# the same system calls without a window and with a one-label window repainted per step.
# Prints the median and range of RUNS runs of each and the ratios. Needs a built tree
# (./scripts/test.sh builds one).   bench/run.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
. "$root/scripts/build-env.sh"
arch=$(run_arch)
build="$root/build/$arch"
build_tree "$root" "$arch" bench_setup >/dev/null
exe="$build/bin/bench_setup.exe"
run() { "$root/scripts/wine-run.sh" "$build" "$exe" "$@"; }

xvfb_pid=""
cleanup() {
  run clean 'C:\setupbench' >/dev/null 2>&1 || true
  "$root/scripts/wine-prefix.sh" "$build" stop || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || start_xvfb
"$root/scripts/wine-prefix.sh" "$build" start

echo "bench: preparing the package ($arch build, $runs runs each, warm Wine server)"
run prepare 'C:\setupbench' >/dev/null
run bare 'C:\setupbench' >/dev/null  # warms the file cache

declare -A median
for mode in bare window product; do
  times=()
  for _ in $(seq "$runs"); do
    t=$(run "$mode" 'C:\setupbench' | tr -d '\r' | sed -n 's/^ms=//p')
    times+=("$t")
  done
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  med=$(printf '%s\n' "$sorted" | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}')
  lo=$(printf '%s\n' "$sorted" | head -n1); hi=$(printf '%s\n' "$sorted" | tail -n1)
  median[$mode]=$med
  printf 'bench: %-8s median %9.1f ms   range %9.1f .. %9.1f ms\n' "$mode" "$med" "$lo" "$hi"
done
awk -v p="${median[product]}" -v w="${median[window]}" -v b="${median[bare]}" 'BEGIN {
  printf "bench: product / repainting baseline = %.3f (target 1.10)\n", p / w
  printf "bench: product / bare calls          = %.3f\n", p / b
  printf "bench: repainting baseline / bare    = %.3f\n", w / b }'
