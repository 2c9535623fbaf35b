#!/usr/bin/env bash
# The Debian package: builds it, checks its contents and control data, installs it on this
# machine, runs the installed program, removes it and checks that only the operator's files
# are left. Usage: package-test.sh SOURCE_DIR BUILD_DIR VERSION. Exit 77: install step skipped.
set -euo pipefail
source_dir=$1
build_dir=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

BUILD_DIR=$build_dir DIST_DIR=$work "$source_dir/scripts/package.sh" >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; fail "scripts/package.sh"; }
deb=$work/zelvano3_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb"

contents=$(dpkg-deb -c "$deb")
expect_entry() {
  grep -Eq "^$1 +root/root +[0-9]+ [0-9-]+ [0-9:]+ \./$2\$" <<<"$contents" || fail "entry $2 ($1) missing:
$contents"
}
expect_entry '-rwxr-xr-x' 'opt/zelvano3/zelvano3'
expect_entry '-rw-------' 'opt/zelvano3/zelvano3.ini'
expect_entry 'lrwxrwxrwx' 'usr/bin/zelvano3 -> /opt/zelvano3/zelvano3'
expect_entry '-rw-r--r--' 'usr/share/applications/zelvano3.desktop'
expect_entry '-rw-r--r--' 'usr/share/icons/hicolor/128x128/apps/zelvano3.png'
[ "$(grep -c '^-' <<<"$contents")" -eq 4 ] || fail "unexpected files in the package:
$contents"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zelvano3 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
for dependency in libfbclient2 libqt6widgets6 libqt6gui6 libqt6core6 libcurl4 libsodium23 libc6; do
  grep -Eq "(^|, )$dependency( |,|$)" <<<"$(field Depends)" || fail "Depends lacks $dependency: $(field Depends)"
done
[ "$(dpkg-deb -I "$deb" conffiles)" = /opt/zelvano3/zelvano3.ini ] || fail "conffiles: $(dpkg-deb -I "$deb" conffiles)"
dpkg-deb -x "$deb" "$work/root"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$work/root/usr/share/applications/zelvano3.desktop"; fi
grep -qx 'Exec=/opt/zelvano3/zelvano3' "$work/root/usr/share/applications/zelvano3.desktop" || fail "desktop entry"
cmp -s "$work/root/usr/share/icons/hicolor/128x128/apps/zelvano3.png" "$source_dir/src/ui/resources/icon.png" ||
  fail "icon"
echo "package contents and control data: ok"

# Installing touches the machine: only as root, one run at a time, never over an installation.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package needs root (run as root to test install, run and removal)"
  exit 77
fi
exec 9>/tmp/zelvano3-package-test.lock
flock -w 600 9 || fail "another package test holds /tmp/zelvano3-package-test.lock"
if dpkg-query -W -f='${Status}' zelvano3 2>/dev/null | grep -q installed || [ -e /opt/zelvano3 ]; then
  echo "SKIP: zelvano3 is already installed here (or /opt/zelvano3 exists); not touching it"
  exit 77
fi
cleanup() {
  dpkg --purge zelvano3 >/dev/null 2>&1 || true
  rm -rf /opt/zelvano3 "$work"
}
trap cleanup EXIT

apt-get install -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install"; }
[ "$(command -v zelvano3)" = /usr/bin/zelvano3 ] || fail "zelvano3 is not on the PATH"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[ "$("${nodisplay[@]}" zelvano3 --version)" = "zelvano3 $version" ] || fail "installed --version"
[ "$("${nodisplay[@]}" zelvano3 configuracao)" = $'HOST=\nPORTA=\nDATABASE=\nLOCALBACKUP=\nNOMEBACKUP=' ] ||
  fail "installed configuracao"
"${nodisplay[@]}" zelvano3 configuracao HOST=localhost PORTA=3050 >/dev/null 2>&1 || fail "configuracao HOST=..."
grep -q '^HOST=LOCALHOST' /opt/zelvano3/migracao.ini || fail "migracao.ini not beside the installed program"
[ "$(stat -c %a /opt/zelvano3/zelvano3.ini)" = 600 ] || fail "zelvano3.ini mode $(stat -c %a /opt/zelvano3/zelvano3.ini)"
printf '[PROGRAMA]\r\nSENHA=do-operador\r\n' >/opt/zelvano3/zelvano3.ini
echo "installed and ran: ok"

apt-get remove -y -q -o DPkg::Lock::Timeout=300 zelvano3 >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get remove"; }
for gone in /usr/bin/zelvano3 /opt/zelvano3/zelvano3 /usr/share/applications/zelvano3.desktop \
  /usr/share/icons/hicolor/128x128/apps/zelvano3.png; do
  [ ! -e "$gone" ] && [ ! -L "$gone" ] || fail "$gone is left after removal"
done
left=$(cd /opt/zelvano3 && ls -A | sort | tr '\n' ' ')
[ "$left" = "migracao.ini migracao.log zelvano3.ini " ] || fail "left in /opt/zelvano3: $left"
grep -q 'SENHA=do-operador' /opt/zelvano3/zelvano3.ini || fail "the operator's zelvano3.ini was not kept"
echo "removed, the operator's files kept: ok"
