#!/usr/bin/env bash
# The demo: installs what is missing, builds, lays out the demo package (examples/demo)
# beside a fresh Setup.exe in build/demo/package, and runs the wizard under Wine with a Wine
# prefix of its own (build/demo/wineprefix).
#
# With a reachable display (DISPLAY set) the wizard opens there as a window for you to use.
# Without one it runs on a virtual display and our UI driver carries it through its pages
# (license, destination, install, finish); a screenshot of each page goes to
# build/demo/shots, and a summary of what was installed is printed.
#
# SETUP_DEMO_DPI=144 (or 120, 192, ...) runs the programs at that screen DPI, as on a screen
# set to 150 % (the user's LogPixels setting), for the screenshots of a high-DPI screen.
# SETUP_LOCALE sets the system locale the wizard runs on (zh_CN.UTF-8 unless set):
# SETUP_LOCALE=en_US.UTF-8 ./scripts/demo.sh shows it on an English system (code page 1252),
# zh_TW.UTF-8 on a Traditional Chinese one (950), ja_JP.UTF-8 on a Japanese one (932).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

say() { printf 'demo: %s\n' "$*"; }

./scripts/bootstrap.sh >/dev/null
. "$root/scripts/build-env.sh"
arch=$(run_arch)
build="$root/build/$arch"
say "building the $arch programs"
build_tree "$root" "$arch" Setup Uninst DemoApp DemoService UiDriver setupfront

# --- the package --------------------------------------------------------------------------
demo="$root/build/demo"
pkg="$demo/package"
src="$root/examples/demo"
rm -rf "$pkg" "$demo/shots"
mkdir -p "$pkg/Resource" "$pkg/files" "$demo/shots"
cp "$build/bin/Setup.exe" "$pkg/"
# Texts are kept in UTF-8 in the repository; the package holds them in code page 936.
for f in interface.ini Setup.inf license.txt tips.txt; do
  iconv -f UTF-8 -t CP936 "$src/Resource/$f" >"$pkg/Resource/$f"
done
iconv -f UTF-8 -t CP936 "$src/files/demo.cfg" >"$pkg/files/demo.cfg"
cp "$src/files/TavrickShared.dat" "$build/bin/DemoApp.exe" "$build/bin/DemoService.exe" \
   "$build/bin/Uninst.exe" "$pkg/files/"
say "package laid out in ${pkg#"$root"/}"

# --- one file to ship -----------------------------------------------------------------------
# The native packer checks the package, signs the Uninst.exe inside it and the finished file
# with a throwaway certificate, and writes one file. Its front, setupfront (Setup itself), is
# this machine's build ($arch); the shipped one is build/i686/bin/setupfront.exe.
say "building setuppack"
cmake -S "$root" -B "$root/build/host" >/dev/null
cmake --build "$root/build/host" -j 2 --target setuppack >/dev/null
setuppack="$root/build/host/src/pack/setuppack"
packed="$demo/Tavrick-Demo-Setup.exe"
certs="$demo/certificate"
rm -rf "$certs" && mkdir -p "$certs"
openssl req -x509 -newkey rsa:2048 -sha256 -days 30 -subj "/CN=Tavrick Demo Publisher" \
  -keyout "$certs/key.pem" -out "$certs/cert.pem" -passout pass:demo-only 2>/dev/null
printf 'demo-only' >"$certs/password"
"$setuppack" --stub "$build/bin/setupfront.exe" "$pkg" -o "$packed" \
  --sign-cert "$certs/cert.pem" --sign-key "$certs/key.pem" --sign-pass-file "$certs/password" |
  sed 's/^/  /'
osslsigncode verify -CAfile "$certs/cert.pem" -in "$packed" 2>&1 | grep -E '^(Signature verification|Succeeded|Failed)' | sed 's/^/  /'
say "what the packed file holds:"
"$setuppack" --list "$packed" | sed 's/^/  /'

# --- Wine ---------------------------------------------------------------------------------
export SETUP_WINEPREFIX="$demo/wineprefix"
run() { "$root/scripts/wine-run.sh" "$build" "$@"; }
driver() { run "$build/bin/UiDriver.exe" "$@"; }
# The values of a registry key (and its subkeys), from reg.exe's export: a UTF-16 file, so the
# Chinese texts read right whatever the system locale (its console output is in the locale's
# code page).
reg_values() {
  local file="$SETUP_WINEPREFIX/drive_c/demo-export.reg"
  rm -f "$file"
  if ! run reg export "$1" 'C:\demo-export.reg' /y >/dev/null 2>&1 || [ ! -f "$file" ]; then
    echo "  (no such key)"
    return
  fi
  iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | grep -v '^Windows Registry\|^$' | sed 's/^/  /'
  rm -f "$file"
}

xvfb_pid=""
setup_pid=""
cleanup() {
  [ -n "$setup_pid" ] && kill "$setup_pid" 2>/dev/null || true
  "$root/scripts/wine-prefix.sh" "$build" stop || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

display_reachable() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }
interactive=0
if display_reachable; then
  interactive=1
  say "using your display $DISPLAY"
else
  # Room for the wizard at twice its size.
  [ -n "${SETUP_DEMO_DPI:-}" ] && export XVFB_SIZE=${XVFB_SIZE:-1600x1200}
  start_xvfb
  say "no display: using the virtual display $DISPLAY"
fi

# A fresh prefix each time, so every run starts from a machine without the package (and a
# prefix made for another locale is never reused).
"$root/scripts/wine-prefix.sh" "$build" stop
rm -rf "$SETUP_WINEPREFIX"
"$root/scripts/wine-prefix.sh" "$build" start
# An earlier installation, as the package's CheckKey entry finds it: the destination page
# proposes this folder instead of [Step2] DefaultDir.
run reg add 'HKLM\Software\Tavrick\Demo' /v InstallDir /d 'C:\Tavrick\演示程序' /f >/dev/null
if [ -n "${SETUP_DEMO_DPI:-}" ]; then
  run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$SETUP_DEMO_DPI" /f >/dev/null
  say "screen DPI: $SETUP_DEMO_DPI"
fi
say "registry: HKLM\\Software\\Tavrick\\Demo InstallDir = C:\\Tavrick\\演示程序 (an earlier installation)"

if [ "$interactive" = 1 ]; then
  say "starting the wizard; close it with Cancel when done"
  run "$pkg/Setup.exe"
  say "the wizard has ended; the packed installer is ${packed#"$root"/}"
  exit 0
fi

caption="Tavrick Installer - "
shot() {
  local name=$1 window=$2 place
  place=$(driver rect "$window")
  import -window root -crop "$place" +repage "$demo/shots/$name.png"
  say "screenshot ${demo#"$root"/}/shots/$name.png"
}

run "$pkg/Setup.exe" &
setup_pid=$!
say "wizard on the system locale ${SETUP_LOCALE:-zh_CN.UTF-8}: $(driver wait "$caption" 60000)"

say "page 1, the license page:"
driver dump "$caption"
shot 1-license "$caption"

driver click "$caption" "下一步(&N)"
driver wait-control "$caption" "安装(&S)" 20000
say "page 2, the destination page (the folder comes from the CheckKey entry):"
driver dump "$caption"
shot 2-destination "$caption"

say "installing"
driver click "$caption" "安装(&S)"
driver wait-control "$caption" "完成(&F)" 120000
say "page 3, installed:"
driver dump "$caption"
# The package's [Finally] list has opened the installed program over the wizard: its
# window first, then it is closed and the wizard's finish page is taken.
app="Tavrick 演示程序"
if driver wait "$app" 30000 >/dev/null; then
  shot 4-demo-app "$app"
  driver close "$app"
  driver wait-gone "$app" 10000
fi
shot 3-finish "$caption"

drive_c="$SETUP_WINEPREFIX/drive_c"
dest="$drive_c/Tavrick/演示程序"
say "installed files:"
(cd "$drive_c" && find "Tavrick" -type f | sort | sed 's/^/  C:\\/; s|/|\\|g')
say "Uninst.log (newest entry first):"
iconv -f CP936 -t UTF-8 "$dest/Uninst.log" | sed 's/^/  /'
say "registry HKEY_CURRENT_USER\Software\Tavrick\Demo:"
reg_values 'HKCU\Software\Tavrick\Demo'
say "service:"
run sc query TavrickDemoService | tr -d '\r' | grep -E 'SERVICE_NAME|STATE' | sed 's/^ */  /'
say "shortcuts:"
(cd "$drive_c" && find users -name '*.lnk' | sort | sed 's/^/  C:\\/; s|/|\\|g')
say "edited text file demo.cfg:"
iconv -f CP936 -t UTF-8 "$dest/demo.cfg" | sed 's/^/  /'

say "registration in the list of installed programs:"
reg_values 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TavrickDemo'

driver click "$caption" "完成(&F)"
wait "$setup_pid" || true
setup_pid=""

# --- the uninstaller ----------------------------------------------------------------------
# Started as the list of installed programs starts it: the UninstallString, from the install
# folder. It asks once, works with its status window, and ends with a summary.
say "uninstalling with the installed Uninst.exe:"
run 'C:\Tavrick\演示程序\Uninst.exe' &
uninst_pid=$!
driver wait "确认" 30000 >/dev/null
shot 5-uninstall-confirm "确认"
driver answer "确认" yes | sed 's/^/  /'
driver wait "信息" 60000 >/dev/null
shot 6-uninstall-summary "信息"
driver answer "信息" ok | sed 's/^/  /'
wait "$uninst_pid" || true
driver wait-gone "Tavrick 卸载程序" 20000 || true
if [ -d "$drive_c/Tavrick" ]; then
  say "left in C:\Tavrick after the uninstall:"
  (cd "$drive_c" && find "Tavrick" | sort | sed 's/^/  C:\\/; s|/|\\|g')
else
  say "C:\Tavrick is gone after the uninstall"
fi
say "registry HKEY_CURRENT_USER\Software\Tavrick after the uninstall:"
reg_values 'HKCU\Software\Tavrick'
say "service after the uninstall:"
run sc query TavrickDemoService 2>/dev/null | tr -d '\r' | grep -E 'SERVICE_NAME|STATE|FAILED' | sed 's/^ */  /' || true

# --- the packed installer -----------------------------------------------------------------
# The same package installed from the one signed file: it unpacks into a private folder
# under the temporary folder, runs its wizard in its own process on that folder and removes
# the folder afterwards.
say "installing again, from the packed file ${packed#"$root"/}:"
# The same earlier installation as before, so that the same folder is proposed.
run reg add 'HKLM\Software\Tavrick\Demo' /v InstallDir /d 'C:\Tavrick\演示程序' /f >/dev/null
temp_dir="$drive_c/users/$(id -un)/Temp"
[ -d "$temp_dir" ] || temp_dir=$(find "$drive_c/users" -maxdepth 3 -type d -name Temp | head -n1)
run "$packed" &
packed_pid=$!
say "wizard: $(driver wait "$caption" 60000)"
say "the wizard reads the package from: $(find "$temp_dir" -maxdepth 1 -name 'tvk-*' | sed "s|^$drive_c|C:|; s|/|\\\\|g")"
driver click "$caption" "下一步(&N)"
driver wait-control "$caption" "安装(&S)" 20000 >/dev/null
driver click "$caption" "安装(&S)"
driver wait-control "$caption" "完成(&F)" 120000 >/dev/null
if driver wait "$app" 30000 >/dev/null; then
  driver close "$app"
  driver wait-gone "$app" 10000
fi
driver click "$caption" "完成(&F)"
status=0
wait "$packed_pid" || status=$?
say "the packed installer ended with the wizard's exit code $status"
say "installed files:"
(cd "$drive_c" && find "Tavrick" -type f | sort | sed 's/^/  C:\\/; s|/|\\|g')
if find "$temp_dir" -maxdepth 1 -name 'tvk-*' | grep -q .; then
  say "the private folder is still in the temporary folder"
else
  say "the private folder is gone from the temporary folder"
fi
say "done; screenshots in ${demo#"$root"/}/shots"
