#!/usr/bin/env bash
# Cross-builds the program and its tests for Windows, 32-bit (warnings as errors), into
# build-windows/ (override with BUILD_DIR), then packs dist/zelvano3-win32.zip: a folder that
# runs on Windows 10 and 11, 32- and 64-bit, with nothing else installed but Firebird.
# Needs the dependencies of scripts/windows-deps.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=windows-env.sh
. "$root/scripts/windows-env.sh"
build_dir=${BUILD_DIR:-$root/build-windows}
windows_prefixes

for prefix in "$windows_prefix_sodium" "$windows_prefix_curl" "$windows_prefix_gtest" "$windows_prefix_httplib" \
  "$windows_prefix_qt"; do
  if ! windows_prefix_complete "$prefix"; then
    echo "Missing $prefix: run scripts/windows-deps.sh (as root) first." >&2
    exit 1
  fi
done

# pkg-config must see the Windows libraries only.
PKG_CONFIG_LIBDIR=$(printf '%s/lib/pkgconfig:' "$windows_prefix_sodium" "$windows_prefix_curl" "$windows_prefix_httplib")
export PKG_CONFIG_LIBDIR=${PKG_CONFIG_LIBDIR%:}
export PKG_CONFIG_PATH=

# Debian's ibase.h serves Windows as it is; it sits in /usr/include, which a Windows build must
# not search, so it gets a folder of its own; copied with its time, so that each run rebuilds nothing.
mkdir -p "$build_dir/firebird-include"
cp -p /usr/include/ibase.h "$build_dir/firebird-include/"

# -O2 as the Linux build: at -O3 GCC 12 warns falsely inside std::string. Tests are listed when
# CTest runs (under Wine), not while building.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" "${launcher[@]}" \
  -DFIREBIRD_INCLUDE_DIR="$build_dir/firebird-include" \
  -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain_file" -DCMAKE_PREFIX_PATH="$windows_all_prefixes" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DZELVANO_WERROR=ON -DZELVANO_BUILD_BENCH=OFF \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

# The DLLs a file needs that are not part of Windows, found through its import table.
dll_folders=()
mapfile -t dll_folders < <(windows_dll_folders)
copy_imports() {
  local file=$1 target=$2 dll folder
  for dll in $("$windows_target-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
    [ -e "$target/$dll" ] && continue
    for folder in "${dll_folders[@]}"; do
      if [ -f "$folder/$dll" ]; then
        cp "$folder/$dll" "$target/"
        copy_imports "$target/$dll" "$target"
        break
      fi
    done
  done
}

dist=$root/dist
package=$dist/zelvano3-win32
rm -rf "$package" "$dist/zelvano3-win32.zip"
mkdir -p "$package/platforms" "$package/styles"
cp "$build_dir/src/app/zelvano3.exe" "$build_dir/src/app/zelvano3.com" "$package/"
cp "$windows_prefix_qt/plugins/platforms/qwindows.dll" "$package/platforms/"
cp "$windows_prefix_qt/plugins/styles/qwindowsvistastyle.dll" "$package/styles/"
for file in "$package/zelvano3.exe" "$package/zelvano3.com" "$package/platforms/qwindows.dll" "$package/styles/qwindowsvistastyle.dll"; do
  copy_imports "$file" "$package"
done
"$windows_target-strip" --strip-unneeded "$package"/*.dll "$package"/*/*.dll "$package/zelvano3.exe" "$package/zelvano3.com"
# The default settings hold the administrator's password: readable by its owner only.
install -m 600 "$root/src/app/zelvano3.ini" "$package/zelvano3.ini"
# UTF-8 with a mark and CR LF, so every Notepad reads it right.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$root/src/app/windows/LEIA-ME.txt"; } > "$package/LEIA-ME.txt"
(cd "$dist" && zip -q -r -X zelvano3-win32.zip zelvano3-win32)
echo "Package: $dist/zelvano3-win32.zip ($(du -h "$dist/zelvano3-win32.zip" | cut -f1))"
