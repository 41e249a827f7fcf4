# Sourced by the Wine scripts: the environment every Windows program of a build tree runs in.
# $1: the build tree. Sets WINEPREFIX inside it (SETUP_WINEPREFIX, an absolute path, names
# another one) and picks the loader for the tree's architecture.
wine_env() {
  local build=$1
  export WINEPREFIX="${SETUP_WINEPREFIX:-$build/wineprefix}"
  export WINEDEBUG=-all
  # No Mono or Gecko installer dialog when the prefix is created, and no menu entries or
  # desktop files in the host's home for the shortcuts that programs make.
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
  # Makes GetACP() return 936, the code page the program is made for; file names with
  # Chinese characters need this locale compiled (scripts/bootstrap.sh does that).
  export LC_ALL=zh_CN.UTF-8
  unset LANGUAGE
  local arch
  arch=$(sed -n 's/^SETUP_ARCH:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
  if [ "$arch" = x86_64 ]; then
    export WINELOADER=/usr/lib/wine/wine64
  else
    export WINELOADER=/usr/lib/wine/wine
  fi
  # The server binary itself: Debian's wrapper script adds -p0 to every call.
  if [ -x /usr/lib/wine/wineserver64 ]; then
    export WINESERVER=/usr/lib/wine/wineserver64
  else
    export WINESERVER=/usr/lib/wine/wineserver32
  fi
}
