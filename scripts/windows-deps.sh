#!/usr/bin/env bash
# Builds what the Windows build needs for i686-w64-mingw32 from Debian's source
# packages: libsodium, libcurl (Schannel, no OpenSSL), GoogleTest, Qt base and the
# whole cpp-httplib header. Each lands in its own prefix under the cache folder
# (ZELVANO_WINDOWS_CACHE, default /var/cache/zelvano3-windows-i686) and is skipped on
# the next run when the same versions are already there. Run as root (apt-get).
#
# CI runs this at full speed; a developer sharing the machine can start it with
# `nice -n 19` so that other builds keep the processor. Qt is the long part (about
# half an hour on 2 cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=windows-env.sh
. "$root/scripts/windows-env.sh"
# shellcheck source=host.sh
. "$root/scripts/host.sh"
jobs=$(nproc)
export DEBIAN_FRONTEND=noninteractive

# The 64-bit compiler builds the tests' 64-bit client library; wine32 (i386) runs the 32-bit
# program in Wine's 64-bit prefix, as WoW64 runs it on 64-bit Windows.
windows_packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine64 wine32:i386 fonts-wine xvfb x11-utils xdotool xclip minisign imagemagick dpkg-dev
                  autoconf automake libtool cmake ninja-build pkg-config zip perl qt6-base-dev qt6-base-dev-tools
                  libcurl4-openssl-dev libsodium-dev libgtest-dev libcpp-httplib-dev firebird-dev)

# apt-get source needs deb-src entries: the same mirrors and suites as the deb ones.
enable_source_packages() {
  local list=/etc/apt/sources.list.d/zelvano3-deb-src.sources
  if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then return; fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$list"
  else
    list=/etc/apt/sources.list.d/zelvano3-deb-src.list
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$list"
  fi
  host_changed "deb-src entries added in $list"
  apt-get update -q
}

# Unpacks source package $1 at version $2 into the current folder and enters it.
enter_source() {
  apt-get source -q "$1=$2" >/dev/null
  local folder
  folder=$(find . -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1)
  [ -n "$folder" ] || { echo "apt-get source $1=$2 gave no folder" >&2; return 1; }
  cd "$folder"
}

# Runs build function $2 for the prefix $1 in a scratch folder, keeping only the prefix.
build_into() {
  local prefix=$1 recipe=$2
  if windows_prefix_complete "$prefix"; then
    echo "== $(basename "$prefix"): cached"
    return
  fi
  echo "== $(basename "$prefix"): building ($(date +%T))"
  local started=$SECONDS scratch
  rm -rf "$prefix"
  scratch=$(mktemp -d "$windows_cache/build.XXXXXX")
  echo "   scratch folder (kept if the build fails): $scratch"
  (
    cd "$scratch"
    "$recipe" "$prefix"
  )
  rm -rf "$scratch"
  touch "$prefix/.complete"
  echo "== $(basename "$prefix"): done in $((SECONDS - started)) s"
  host_changed "built into $prefix"
}

autotools_build() {
  local prefix=$1
  shift
  autoreconf -fi >/dev/null 2>&1
  ./configure -q --host="$windows_target" --prefix="$prefix" --enable-shared --disable-static \
    CC="$windows_target-gcc-posix" "$@"
  make -s -j"$jobs"
  make -s install
}

build_sodium() {
  enter_source libsodium "$(windows_source_version libsodium-dev)"
  autotools_build "$1"
}

build_curl() {
  enter_source curl "$(windows_source_version libcurl4-openssl-dev)"
  # The last two Debian patches rename the library for the GnuTLS and NSS flavours; the plain
  # libcurl is wanted here.
  local flavour
  for flavour in 99_nss 90_gnutls; do patch -s -R -p1 < "debian/patches/$flavour.patch"; done
  autotools_build "$1" --with-schannel --without-openssl --without-gnutls --without-libpsl --without-brotli \
    --without-zstd --without-libidn2 --without-nghttp2 --without-librtmp --without-libssh2 --without-zlib \
    --disable-ldap --disable-ldaps --disable-manual
}

build_gtest() {
  cmake -S /usr/src/googletest -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build build --parallel "$jobs" >/dev/null
  cmake --install build >/dev/null
}

# Debian's package splits the header into declarations and a shared library; the
# source package has the single header, which on Windows needs only Winsock.
build_httplib() {
  local version
  version=$(windows_source_version libcpp-httplib-dev)
  enter_source cpp-httplib "$version"
  install -D -m 644 httplib.h "$1/include/httplib.h"
  mkdir -p "$1/lib/pkgconfig"
  cat > "$1/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=$1
includedir=\${prefix}/include

Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library (header only)
Version: ${version%%+*}
Cflags: -I\${includedir}
Libs: -lws2_32
PC
}

# Two source lines of Qt 6.4.2 assume OpenGL and Direct2D are built: guard them.
patch_qt() {
  local windows=src/plugins/platforms/windows
  sed -i '/^static inline bool isSoftwareGl()/,/^}/ s/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$windows/qwindowswindow.cpp"
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$windows/qwindowsintegration.cpp"
  grep -q 'QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)' "$windows/qwindowswindow.cpp"
  [ "$(grep -c 'QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)' "$windows/qwindowsintegration.cpp")" -eq 2 ]
}

build_qt() {
  local host_version
  host_version=$(windows_source_version qt6-base-dev-tools)
  if [ "$host_version" != "$(windows_source_version qt6-base-dev)" ]; then
    echo "qt6-base-dev-tools ($host_version) must match qt6-base-dev: its moc, rcc and uic are used" >&2
    return 1
  fi
  enter_source qt6-base "$(windows_source_version qt6-base-dev)"
  patch_qt
  local off=(network sql dbus opengl opengl_desktop opengl_dynamic dynamicgl opengles2 vulkan printsupport
             tabletevent androiddeployqt direct2d openssl icu zstd glib fontconfig jpeg system_zlib system_png
             system_freetype system_harfbuzz system_pcre2 system_doubleconversion system_jpeg)
  local on=(freetype harfbuzz png testlib widgets gui)
  local features=() feature
  for feature in "${off[@]}"; do features+=("-DFEATURE_$feature=OFF"); done
  for feature in "${on[@]}"; do features+=("-DFEATURE_$feature=ON"); done
  cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain_file" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_SHARED_LIBS=ON -DINPUT_opengl=no \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF "${features[@]}" > configure.log 2>&1 ||
    { tail -n 60 configure.log >&2; return 1; }
  cmake --build build --parallel "$jobs" > build.log 2>&1 || { grep -B2 -A20 'FAILED\|error:' build.log | head -n 80 >&2; return 1; }
  cmake --install build >/dev/null
}

started=$SECONDS
if [ "$(id -u)" -ne 0 ]; then
  echo "Run as root: it installs packages with apt-get." >&2
  exit 1
fi
add_architecture i386
install_missing "${windows_packages[@]}"
enable_source_packages
mkdir -p "$windows_cache"
windows_prefixes
build_into "$windows_prefix_sodium" build_sodium
build_into "$windows_prefix_curl" build_curl
build_into "$windows_prefix_gtest" build_gtest
build_into "$windows_prefix_httplib" build_httplib
build_into "$windows_prefix_qt" build_qt
echo "Windows dependencies ready in $windows_root ($((SECONDS - started)) s)"
