# Sourced by the Wine scripts: the environment every Windows program of a build tree runs in.
# $1: the build tree. Sets WINEPREFIX inside it (SETUP_WINEPREFIX, an absolute path, names
# another one) and picks the loader for the tree's architecture.
#
# The system locale is SETUP_LOCALE, zh_CN.UTF-8 unless set: the programs see the code page
# of that locale (936; en_US.UTF-8 gives 1252, zh_TW.UTF-8 950, ja_JP.UTF-8 932). Every other
# locale has a prefix of its own (wineprefix-en_US, ...): Wine rewrites a prefix's locale
# settings whenever a program starts under another locale, and its service manager, with the
# services it starts, keeps the locale of the process that started it, so two locales in one
# prefix would not be two systems.
wine_env() {
  local build=$1
  local locale=${SETUP_LOCALE:-zh_CN.UTF-8}
  local suffix=""
  [ "$locale" = zh_CN.UTF-8 ] || suffix="-${locale%%.*}"
  export WINEPREFIX="${SETUP_WINEPREFIX:-$build/wineprefix$suffix}"
  # A display of the locale's own when the test script made one (scripts/test.sh).
  local display_var="SETUP_DISPLAY_${locale%%.*}"
  if [ -n "$suffix" ] && [ -n "${!display_var:-}" ]; then export DISPLAY=${!display_var}; fi
  export WINEDEBUG=-all
  # No Mono or Gecko installer dialog when the prefix is created, and no menu entries or
  # desktop files in the host's home for the shortcuts that programs make.
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
  # zh_CN.UTF-8 makes GetACP() return 936, the code page the packages are written in. File
  # names with Chinese characters need the locale compiled (scripts/bootstrap.sh does that).
  export LC_ALL=$locale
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
