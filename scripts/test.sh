#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine on a virtual display.
# Exits with the tests' status.
#
# Setup.exe is always built for i686 (build/i686) and checked as a PE32 program. The tests
# run in that tree when this machine can execute 32-bit code; on a machine that cannot
# (some virtual machines refuse 32-bit code segments, so 32-bit Wine cannot start), the same
# sources are built for x86_64 (build/x86_64) and the tests run there under 64-bit Wine.
# SETUP_TEST_ARCH=i686|x86_64 overrides the choice.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

./scripts/bootstrap.sh

jobs=$(nproc 2>/dev/null || echo 2)

runs_32bit() {
  # A 32-bit ELF run through an emulator would "work" but far too slowly for the tests.
  [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1
}
test_arch=${SETUP_TEST_ARCH:-}
if [ -z "$test_arch" ]; then
  if runs_32bit; then test_arch=i686; else test_arch=x86_64; fi
fi
echo "test: tests run as $test_arch programs"

build_tree() {
  local arch=$1 dir="$root/build/$1"
  cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-toolchain.cmake" \
        -DSETUP_ARCH="$arch" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
build_tree i686
[ "$test_arch" = i686 ] || build_tree "$test_arch"
test_dir="$root/build/$test_arch"

xvfb_pid=""
cleanup() {
  "$root/scripts/wine-prefix.sh" "$test_dir" stop || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A virtual display of our own, so GUI tests never touch the user's screen.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"
echo "test: virtual display $DISPLAY"

"$root/scripts/wine-prefix.sh" "$test_dir" start

status=0
if [ "$test_arch" != i686 ]; then
  # The shipped 32-bit program's checks that need no Wine.
  (cd "$root/build/i686" && ctest --output-on-failure -L host) || status=$?
fi
(cd "$test_dir" && ctest --output-on-failure -j "$jobs") || status=$?
exit "$status"
