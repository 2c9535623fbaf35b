#!/usr/bin/env bash
# Builds the Debian package zelvano3_<version>_amd64.deb into dist/ (override with DIST_DIR).
# A fresh build goes into build-package/ (override with BUILD_DIR): release settings, without
# the tests and benchmarks. An existing build folder is used as it is configured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-package}
dist_dir=${DIST_DIR:-$root/dist}
configure=()
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  configure=(-DCMAKE_BUILD_TYPE=Release -DZELVANO_BUILD_TESTS=OFF -DZELVANO_BUILD_BENCH=OFF)
  command -v ninja >/dev/null && configure+=(-G Ninja)
fi
cmake -S "$root" -B "$build_dir" "${configure[@]}"
cmake --build "$build_dir" --target zelvano3 --parallel "$(nproc)"
mkdir -p "$dist_dir"
rm -rf "$dist_dir/.cpack"
(cd "$build_dir" && cpack -G DEB -B "$dist_dir/.cpack" >/dev/null)
package=$(find "$dist_dir/.cpack" -maxdepth 1 -name 'zelvano3_*.deb' | head -n 1)
[ -n "$package" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
mv -f "$package" "$dist_dir/"
rm -rf "$dist_dir/.cpack"
echo "$dist_dir/$(basename "$package")"
