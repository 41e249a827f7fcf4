#!/usr/bin/env bash
# Builds the package checker natively without the sanitizers (build/host-release) and prints
# its figures for scripts of 1,000, 100,000 and 1,000,000 lines.
#   bench/check/run.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2
cmake -S "$root" -B "$root/build/host-release" -DCMAKE_BUILD_TYPE=Release -DSETUP_HOST_SANITIZERS=OFF >/dev/null
cmake --build "$root/build/host-release" -j "$jobs" --target bench_check >/dev/null
"$root/build/host-release/bench/check/bench_check" "${1:-5}"
