# Sourced by the windows-*.sh scripts: where the cross-built dependencies live.
# The cache sits outside the clone and is keyed by the toolchain, the recipe and
# each Debian source version, so a changed version builds anew beside the old one.
# ZELVANO_WINDOWS_CACHE overrides the folder.

# The program is 32-bit: a 32-bit Firebird 2.x, the common one, brings only 32-bit clients, and
# every 64-bit Firebird brings a 32-bit client too (WOW64\ of its folder).
windows_target=i686-w64-mingw32
windows_toolchain_file=$root/cmake/mingw-w64-i686.cmake
windows_cache=${ZELVANO_WINDOWS_CACHE:-/var/cache/zelvano3-windows-i686}
# The other bitness, for the tests only: a 64-bit client the program must refuse.
windows_other_target=x86_64-w64-mingw32
# Raise when a build recipe in windows-deps.sh changes.
windows_recipe=2

# The version of the Debian source package behind an installed package.
windows_source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null
}

windows_toolchain_version() {
  "$windows_target-g++-posix" -dumpfullversion 2>/dev/null
}

# Sets windows_prefix_<name> for each dependency (empty when a version is unknown).
windows_prefixes() {
  local toolchain
  toolchain=$(windows_toolchain_version)
  windows_root="$windows_cache/gcc-$toolchain-posix-r$windows_recipe"
  windows_prefix_sodium="$windows_root/libsodium-$(windows_source_version libsodium-dev)"
  windows_prefix_curl="$windows_root/curl-$(windows_source_version libcurl4-openssl-dev)"
  windows_prefix_gtest="$windows_root/googletest-$(windows_source_version libgtest-dev)"
  windows_prefix_httplib="$windows_root/cpp-httplib-$(windows_source_version libcpp-httplib-dev)"
  windows_prefix_qt="$windows_root/qt6-base-$(windows_source_version qt6-base-dev)"
  windows_all_prefixes="$windows_prefix_sodium;$windows_prefix_curl;$windows_prefix_gtest;$windows_prefix_httplib;$windows_prefix_qt"
}

# A prefix counts only once its build finished and installed.
windows_prefix_complete() {
  [ -f "$1/.complete" ]
}

# Wine's loaders and server for a 64-bit prefix: 64-bit Windows, where a 32-bit program runs
# through WoW64 (Debian's wine32 beside wine64), as on the technicians' machines. Wine's own
# programs (wineboot, cmd, reg, explorer) start with the 64-bit loader; the program and its tests
# with the 32-bit one, which runs them in its own process: the 64-bit loader would hand a 32-bit
# program to a new process of its own, whose process id is another one.
windows_wine=/usr/lib/wine/wine64
windows_wine32=/usr/lib/wine/wine
windows_wineserver=/usr/lib/wine/wineserver64

# The folders with the DLLs that the programs and tests load: the dependencies and the
# compiler's runtime (libstdc++, libgcc_s, libwinpthread).
windows_dll_folders() {
  local gcc_runtime
  gcc_runtime=$(dirname "$("$windows_target-g++-posix" -print-file-name=libstdc++-6.dll)")
  printf '%s\n' "$windows_prefix_qt/bin" "$windows_prefix_curl/bin" "$windows_prefix_sodium/bin" \
    "$windows_prefix_gtest/bin" "$gcc_runtime" "/usr/$windows_target/lib"
}
