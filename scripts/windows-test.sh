#!/usr/bin/env bash
# Builds the Windows program and tests (scripts/windows-build.sh), runs the core and window tests
# under Wine on an Xvfb display, then starts zelvano3.exe from dist/zelvano3-win32.zip and saves
# a picture of its main window in the build folder (BUILD_DIR/screenshot-windows.png;
# scripts/update-windows-screenshot.sh puts it in docs/).
# Wine runs in a prefix of its own, made anew each time (about 15 s), under a server started
# first and detached, with output to files: a Wine process handed a pipe keeps it open.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=windows-env.sh
. "$root/scripts/windows-env.sh"
build_dir=${BUILD_DIR:-$root/build-windows}
BUILD_DIR=$build_dir "$root/scripts/windows-build.sh"
windows_prefixes

work=$(mktemp -d /tmp/zelvano3-wine.XXXXXX)
xvfb_pid=
stop() {
  [ -d "${WINEPREFIX:-}" ] && "$windows_wineserver" -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT

# Wine and Qt's tests need an X display, even on the offscreen platform.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")

export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
setsid "$windows_wineserver" -f -p >"$work/wineserver.log" 2>&1 </dev/null &
timeout 120 "$windows_wine" wineboot --init >"$work/wineboot.log" 2>&1 </dev/null ||
  { echo "Wine prefix could not be made: $(tail -n 5 "$work/wineboot.log")" >&2; exit 1; }

# Wine draws its own frames with the Tahoma of Debian's fonts-wine, but does not list it among the
# system's fonts, where Qt looks for the window's font: installed in the prefix as Windows installs one.
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
for font in "Tahoma:tahoma.ttf" "Tahoma Bold:tahomabd.ttf"; do
  "$windows_wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v "${font%%:*} (TrueType)" \
    /d "${font#*:}" /f >>"$work/wineboot.log" 2>&1 </dev/null
done

# The tests find the DLLs through Wine's PATH; the packaged program has only its own folder.
winepath=
while read -r folder; do winepath+="Z:${folder//\//\\};"; done < <(windows_dll_folders)

echo "Not run under Wine: the tests of BACKUP and RESTORE against the Firebird server (there is no"
echo "Windows Firebird server here); the Linux run covers them."
tests=0
WINEPATH=$winepath ctest --test-dir "$build_dir" --output-on-failure -j1 --timeout 300 || tests=$?

unzip -q "$root/dist/zelvano3-win32.zip" -d "$work/app"

# The console program, as a technician types "zelvano3" in cmd: cmd picks zelvano3.com, waits for
# it and sees its exit status; its lines reach cmd's output.
console_run() {
  (cd "$work/app/zelvano3-win32" &&
    "$windows_wine" cmd /v:on /c "zelvano3 $1 & echo saida=!errorlevel!" >"$work/console.out" 2>&1 </dev/null)
  tr -d '\r' <"$work/console.out"
}
console=$(console_run --version)
if ! grep -qx "zelvano3 [0-9.]*" <<<"$console" || ! grep -qx "saida=0" <<<"$console"; then
  echo "zelvano3 --version in cmd did not print the version with status 0: $console" >&2
  tests=1
fi
console=$(console_run comando-errado)
if ! grep -q "comando desconhecido: comando-errado" <<<"$console" || ! grep -qx "saida=1" <<<"$console"; then
  echo "an unknown command in cmd did not fail with status 1: $console" >&2
  tests=1
fi

# The packaged program, as an operator starts it: its boxes on the display, then a picture in a
# Wine desktop that draws Windows' frames.
echo "End-to-end under Wine: tests/e2e/wine_boxes.sh"
ZELVANO3=$work/app/zelvano3-win32 WINE=$windows_wine32 \
  ZELVANO_FAKE_FBCLIENT=$build_dir/tests/firebird/libzelvano_fake_fbclient.dll \
  timeout 300 bash "$root/tests/e2e/wine_boxes.sh" || tests=$?
(cd "$work/app/zelvano3-win32" &&
  exec "$windows_wine" explorer /desktop=zelvano3,800x640 zelvano3.exe >"$work/zelvano3.log" 2>&1 </dev/null) &
desktop=
for _ in $(seq 60); do
  desktop=$(xwininfo -root -tree 2>/dev/null | awk '/"zelvano3 - Wine desktop"/ {print $1; exit}')
  [ -n "$desktop" ] && break
  sleep 1
done
[ -n "$desktop" ] || { echo "Wine's desktop did not open: $(tail -n 20 "$work/zelvano3.log")" >&2; exit 1; }
# The window is up once the desktop shows more than its plain background.
shot=$work/screenshot.png
for _ in $(seq 60); do
  sleep 1
  import -display "$DISPLAY" -window "$desktop" "$shot" 2>/dev/null || continue
  [ "$(identify -format %k "$shot")" -gt 64 ] && break
done
if [ "$(identify -format %k "$shot" 2>/dev/null || echo 0)" -le 64 ]; then
  echo "zelvano3.exe showed no window within 60 s: $(tail -n 20 "$work/zelvano3.log")" >&2
  exit 1
fi
sleep 2  # the last paint
import -display "$DISPLAY" -window "$desktop" "$build_dir/screenshot-windows.png"
echo "Screenshot: $build_dir/screenshot-windows.png"
exit "$tests"
