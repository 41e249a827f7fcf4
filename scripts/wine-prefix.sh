#!/usr/bin/env bash
# Creates the build tree's private Wine prefix once, and (with "start") keeps a Wine server
# running so that the tests do not each pay for its start; "stop" ends it.
#   wine-prefix.sh BUILD-DIR [create|start|stop]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
build=$(cd "$1" && pwd); action=${2:-create}
wine_env "$build"

# Raised whenever the settings below change, so that older prefixes are made anew.
version=6
ready() { [ "$(cat "$WINEPREFIX/.ready" 2>/dev/null)" = "$version" ]; }

create() {
  ready && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several test programs may ask at once; one creates, the others wait for it.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if ! ready; then
    echo "wine-prefix: creating $WINEPREFIX" >&2
    "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    "$WINELOADER" wineboot -i >/dev/null 2>&1 </dev/null || true
    # Wine draws the windows' own captions and frames, so they show on a bare X display
    # (no window manager) as they would on Windows.
    "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      >/dev/null 2>&1 </dev/null || true
    # The Chinese fonts of a Windows of any language (SimSun 宋体, SimHei 黑体; English and
    # Japanese systems ship them and link their interface fonts to them), taken from the CJK
    # font installed: so the package's texts show on every locale, in the wizard's own fonts
    # and in captions and message boxes.
    for face in 宋体 SimSun 黑体 SimHei "MS UI Gothic" PMingLiU; do
      "$WINELOADER" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" \
        /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1 </dev/null || true
    done
    # A new prefix links the user's Desktop, Documents and the like to the host's home;
    # real folders keep what programs write there (a desktop shortcut) inside the prefix.
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm "$link"; mkdir "$link"; fi
    done
    # A fresh prefix can come up with two service managers; one restart of the server
    # leaves a single one.
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-prefix: wineboot failed" >&2; exit 1; }
    echo "$version" >"$WINEPREFIX/.ready"
  fi
  flock -u 9
}

case $action in
  create) create ;;
  start)
    create
    # Fails when a server of this prefix still runs (a run that was cut short): that one
    # serves as well.
    "$WINESERVER" -p || true
    # Start Wine's own services now, outside any test, so the first test does not wait.
    "$WINELOADER" wineboot >/dev/null 2>&1 </dev/null || true
    ;;
  stop) "$WINESERVER" -k >/dev/null 2>&1 || true; "$WINESERVER" -w >/dev/null 2>&1 || true ;;
  *) echo "usage: $0 BUILD-DIR [create|start|stop]" >&2; exit 2 ;;
esac
