#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine on a virtual display.
# Exits with the tests' status. Arguments go to CTest: ./scripts/test.sh -R DllSearch runs
# only the tests whose names match.
#
# Setup.exe is always built for i686 (build/i686) and checked as a PE32 program. The tests
# run in that tree when this machine can execute 32-bit code, otherwise in build/x86_64
# (scripts/build-env.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

./scripts/bootstrap.sh

. "$root/scripts/build-env.sh"
test_arch=$(run_arch)
echo "test: tests run as $test_arch programs"

# The portable core first, natively: fast, and under the sanitizers.
build_host "$root"
status=0
(cd "$root/build/host" && ctest --output-on-failure "$@") || status=$?
# Every fuzz target of the core for a few seconds (scripts/fuzz.sh for a longer budget).
if [ $# -eq 0 ]; then "$root/scripts/fuzz.sh" "${SETUP_FUZZ_SECONDS:-5}" || status=$?; fi

build_tree "$root" i686
[ "$test_arch" = i686 ] || build_tree "$root" "$test_arch"
test_dir="$root/build/$test_arch"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

other_locales=(en_US zh_TW ja_JP)
xvfb_pids=()
cleanup() {
  "$root/scripts/wine-prefix.sh" "$test_dir" stop || true
  # The prefixes of the other system locales (their servers start when a test needs them).
  for locale in "${other_locales[@]}"; do
    SETUP_LOCALE=$locale.UTF-8 "$root/scripts/wine-prefix.sh" "$test_dir" stop || true
  done
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Virtual displays of our own, so GUI tests never touch the user's screen: one for the tests
# on code page 936 and one for each other locale (scripts/wine-env.sh). Each locale's programs
# run in a Wine server of their own, and one server's windows know nothing of another's
# stacking: on a shared display a window of another locale's test could cover a window that a
# test clicks with the real mouse.
for locale in "${other_locales[@]}"; do
  XVFB_SIZE=1280x1024 start_xvfb
  xvfb_pids+=("$xvfb_pid")
  export "SETUP_DISPLAY_$locale=$DISPLAY"
done
XVFB_SIZE=1280x1024 start_xvfb
xvfb_pids+=("$xvfb_pid")
echo "test: virtual display $DISPLAY"

# Every locale's prefix made and its Wine server kept running with Wine's own services started,
# before any test: a server that stops between two tests starts again, services and all,
# inside the next one, and two programs that start it together can bring up two service
# managers, which then keep the services of every test of that server waiting.
"$root/scripts/wine-prefix.sh" "$test_dir" start
pids=()
for locale in "${other_locales[@]}"; do
  SETUP_LOCALE=$locale.UTF-8 "$root/scripts/wine-prefix.sh" "$test_dir" start &
  pids+=("$!")
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

if [ "$test_arch" != i686 ]; then
  # The shipped 32-bit program's checks that need no Wine.
  (cd "$root/build/i686" && ctest --output-on-failure -L host) || status=$?
fi
(cd "$test_dir" && ctest --output-on-failure -j "$jobs" "$@") || status=$?
exit "$status"
