#!/usr/bin/env bash
# Builds the libFuzzer targets of the portable core (fuzz/, with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build/fuzz) and runs each for SECONDS (default 60), then
# prints per target the executions, the coverage (edges reached of the instrumented edges,
# and features) and the findings. Exits 1 when any target found something: the input that
# crashed, tripped a sanitizer or broke a check is kept in build/fuzz/findings/TARGET/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# The corpus grows in build/fuzz/corpus/TARGET from one run to the next; it starts from
# fuzz/seeds/TARGET and the demo package's files, with the dictionary fuzz/setup.dict.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
[ $# -gt 0 ] && shift

if ! command -v clang++ >/dev/null 2>&1; then ./scripts/bootstrap.sh; fi
build="$root/build/fuzz"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for exe in "$build"/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && targets+=("${exe##*/fuzz_}")
  done
fi

# Seeds from the demo package, as written (UTF-8) and as shipped (code page 936).
demo="$root/examples/demo/Resource"
seed_demo() {
  local dir="$build/demo-seeds/$1"; shift
  mkdir -p "$dir"
  for f in "$@"; do
    cp "$demo/$f" "$dir/$f.utf8"
    iconv -f UTF-8 -t CP936 "$demo/$f" >"$dir/$f.cp936" 2>/dev/null || rm -f "$dir/$f.cp936"
  done
}
seed_demo whole_script Setup.inf
seed_demo script_line Setup.inf
seed_demo interface_file interface.ini

printf '%-16s %12s %10s %16s %10s %9s  %s\n' target executions exec/s "edges reached" features corpus findings
found=0
for t in "${targets[@]}"; do
  exe="$build/fuzz_$t"
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  log="$build/logs/$t.log"
  mkdir -p "$corpus" "$findings" "${log%/*}"
  dirs=("$corpus")
  [ -d "$root/fuzz/seeds/$t" ] && dirs+=("$root/fuzz/seeds/$t")
  [ -d "$build/demo-seeds/$t" ] && dirs+=("$build/demo-seeds/$t")
  before=$(find "$findings" -type f | wc -l)
  status=0
  "$exe" -max_total_time="$seconds" -print_final_stats=1 -dict="$root/fuzz/setup.dict" \
         -artifact_prefix="$findings/" -timeout=20 -rss_limit_mb=2048 "${dirs[@]}" \
         >"$log" 2>&1 || status=$?
  # The log may quote bytes of the inputs: it is read as text all the same (grep -a).
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  edges=$(grep -ao 'Loaded 1 modules *([0-9]*' "$log" | grep -o '[0-9]*$' | head -1 || true)
  cov=$(grep -ao 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  ft=$(grep -ao 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  units=$(find "$corpus" -type f | wc -l)
  new=$(( $(find "$findings" -type f | wc -l) - before ))
  if [ "$status" -ne 0 ] || [ "$new" -gt 0 ]; then
    found=1
    result="FOUND ($log; $(ls -t "$findings" | head -1))"
  else
    result="none"
  fi
  printf '%-16s %12s %10s %16s %10s %9s  %s\n' "$t" "${execs:-?}" "${rate:-?}" \
         "${cov:-?} of ${edges:-?}" "${ft:-?}" "$units" "$result"
done
exit "$found"
