# Sourced by test.sh and demo.sh: which architecture this machine runs Windows programs as,
# and how a build tree is configured and built.
#
# Setup.exe ships as an i686 program. Some virtual machines refuse 32-bit code segments, so
# 32-bit Wine cannot start there; the same sources are then built for x86_64 and run under
# 64-bit Wine. SETUP_TEST_ARCH=i686|x86_64 overrides the choice.

runs_32bit() {
  # A 32-bit ELF run through an emulator would "work" but far too slowly.
  [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1
}

# Prints i686 or x86_64.
run_arch() {
  if [ -n "${SETUP_TEST_ARCH:-}" ]; then
    echo "$SETUP_TEST_ARCH"
  elif runs_32bit; then
    echo i686
  else
    echo x86_64
  fi
}

# build_tree ROOT ARCH [TARGET...]: configures ROOT/build/ARCH and builds it (all targets
# when none are named), two jobs at most.
build_tree() {
  local root=$1 arch=$2 dir="$1/build/$2"
  shift 2
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  [ "$jobs" -gt 2 ] && jobs=2
  cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-toolchain.cmake" \
        -DSETUP_ARCH="$arch" >/dev/null
  if [ $# -eq 0 ]; then
    cmake --build "$dir" -j "$jobs"
  else
    cmake --build "$dir" -j "$jobs" --target "$@"
  fi
}

# build_host ROOT: configures and builds ROOT/build/host with the host's compiler: the
# portable core and its tests, under the sanitizers.
build_host() {
  local root=$1 jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  [ "$jobs" -gt 2 ] && jobs=2
  cmake -S "$root" -B "$root/build/host" >/dev/null
  cmake --build "$root/build/host" -j "$jobs"
}

# start_xvfb: starts a virtual display of its own (1024x768 unless XVFB_SIZE says otherwise),
# sets DISPLAY and xvfb_pid.
start_xvfb() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${XVFB_SIZE:-1024x768}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
}
