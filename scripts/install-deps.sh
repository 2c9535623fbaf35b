#!/usr/bin/env bash
# Installs the Debian packages that are missing. Usage: install-deps.sh build|test
set -euo pipefail

build_packages=(cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev libcurl4-openssl-dev libsodium-dev
                firebird-dev libgtest-dev)
test_packages=(libcpp-httplib-dev firebird3.0-server firebird3.0-utils minisign clang-format clang-tidy
               xvfb xdotool xclip imagemagick dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 python3)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then wanted+=("${test_packages[@]}"); fi

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}. Run this as root, or install them with apt-get." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
