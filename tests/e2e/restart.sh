#!/usr/bin/env bash
# The restart answered Yes, in a Wine prefix of its own (a copy of the build tree's), so the
# request reaches Wine and nothing else: Wine answers a restart request by ending the prefix's
# session and running its RunOnce entries again, never by touching the machine it runs on.
# A RunOnce entry that starts MarkerApp.exe shows that the restart was requested.
#   restart.sh BUILD-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
. "$root/scripts/wine-env.sh"
wine_env "$build"
"$root/scripts/wine-prefix.sh" "$build" create >/dev/null

work="$build/restart-test"
rm -rf "$work"
mkdir -p "$work"
cp -a "$build/wineprefix" "$work/prefix"
rm -f "$work/prefix/.update-timestamp.lock"
export WINEPREFIX="$work/prefix"
trap '"$WINESERVER" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

pkg="$WINEPREFIX/drive_c/restart-pkg"
mkdir -p "$pkg/Resource"
cp "$build/bin/Setup.exe" "$build/bin/MarkerApp.exe" "$build/bin/UiDriver.exe" "$pkg/"
printf '[Info]\r\nCaption=Restart\r\n[Step2]\r\nDefaultDir=C:\\restart-dest\r\n[Finally]\r\nReboot=True\r\n' \
  >"$pkg/Resource/interface.ini"
: >"$pkg/Resource/Setup.inf"
wine() { "$WINELOADER" "$@" </dev/null >/dev/null 2>&1; }
wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce' /v SetupTestMarker \
  /d 'C:\restart-pkg\MarkerApp.exe' /f
driver() { "$WINELOADER" 'C:\restart-pkg\UiDriver.exe' "$@" </dev/null 2>/dev/null; }

"$WINELOADER" 'C:\restart-pkg\Setup.exe' </dev/null >/dev/null 2>&1 &
setup_pid=$!
caption="Tavrick Installer - Restart"
driver wait "$caption" 30000 >/dev/null
driver click "$caption" "下一步(&N)" >/dev/null
driver click "$caption" "安装(&S)" >/dev/null
driver wait-control "$caption" "完成(&F)" 30000 >/dev/null
# The session has run all along: the entry has not run yet.
if [ -f "$pkg/MarkerApp.exe.ran" ]; then
  echo "restart: the RunOnce entry ran before any restart was asked for"
  exit 1
fi
driver click "$caption" "完成(&F)" >/dev/null
text=$(driver answer "$caption" yes | tr -d '\r')
expected="必须重新启动计算机才生效，确定要重启吗?"
if [ "$text" != "$expected" ]; then
  echo "restart: question was [$text], expected [$expected]"
  exit 1
fi
for _ in $(seq 300); do
  [ -f "$pkg/MarkerApp.exe.ran" ] && break
  sleep 0.1
done
if [ ! -f "$pkg/MarkerApp.exe.ran" ]; then
  echo "restart: no restart was requested (the RunOnce entry did not run)"
  exit 1
fi
[ -f "$WINEPREFIX/drive_c/restart-dest/Uninst.log" ] || { echo "restart: no Uninst.log"; exit 1; }
wait "$setup_pid" 2>/dev/null || true
echo "restart: requested; the prefix's session restarted and ran its RunOnce entry"
