#!/usr/bin/env bash
# Installs what building and testing Setup.exe needs on a Debian machine, as root.
# Idempotent: every step checks first and does nothing when its part is already there.
set -euo pipefail

step() { printf 'bootstrap: %s\n' "$*"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "bootstrap: must run as root (or with sudo available)" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive

# Packages and, for each, a file whose presence shows it is installed (dpkg -s is slow on many).
PACKAGES=(
  g++-mingw-w64-i686-win32
  gcc-mingw-w64-i686-win32
  mingw-w64-i686-dev
  binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-win32
  gcc-mingw-w64-x86-64-win32
  mingw-w64-x86-64-dev
  cmake
  make
  g++
  googletest
  wine
  wine32:i386
  wine64
  xvfb
  xauth
  x11-utils
  fonts-wqy-microhei
  imagemagick
  locales
  file
  clang
  libclang-rt-dev
  liblzma-dev
  lzma-dev
  osslsigncode
  openssl
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  step "adding the i386 architecture"
  $SUDO dpkg --add-architecture i386
  NEED_UPDATE=1
else
  step "i386 architecture present"
  NEED_UPDATE=0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  step "all packages present"
else
  step "missing packages: ${missing[*]}"
  # Update the package lists when asked to, or when they were never fetched for i386.
  if [ "$NEED_UPDATE" = 1 ] || ! ls /var/lib/apt/lists/*i386_Packages* >/dev/null 2>&1 \
     || ! apt-cache policy "${missing[0]}" 2>/dev/null | grep -q 'Candidate: [0-9]'; then
    step "apt-get update"
    $SUDO apt-get update -qq
  fi
  step "installing ${#missing[@]} packages"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  step "packages installed"
fi

# File names with Chinese characters need a compiled locale for Wine: zh_CN.UTF-8 (code page
# 936) for the tests, and the locales of the systems the end-to-end tests run on again:
# English (1252), Traditional Chinese (950) and Japanese (932).
for loc in zh_CN en_US zh_TW ja_JP; do
  if locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8\$"; then
    step "locale $loc.UTF-8 present"
  else
    step "compiling locale $loc.UTF-8"
    $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
  fi
done

step "done"
