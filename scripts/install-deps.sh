#!/usr/bin/env bash
# Installs the Debian packages that are missing. Usage: install-deps.sh build|test
# (test: also the two mingw-w64 C compilers, whose small libraries the PE header test reads;
# the Windows leg's packages, Wine among them, come with scripts/windows-deps.sh.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=host.sh
. "$root/scripts/host.sh"

build_packages=(cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev libcurl4-openssl-dev libsodium-dev
                firebird-dev libgtest-dev)
test_packages=(ccache zstd libcpp-httplib-dev firebird3.0-server firebird3.0-utils minisign clang-format clang-tidy
               xvfb xdotool xclip imagemagick dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 python3
               gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then wanted+=("${test_packages[@]}"); fi

install_missing "${wanted[@]}"
