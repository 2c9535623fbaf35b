#!/usr/bin/env bash
# Installs what is missing, builds, starts the Firebird server the tests need, runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
# Every source file laid out as .clang-format says, before anything is built.
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" -DZELVANO_WERROR=ON
build_dir=${BUILD_DIR:-$root/build}
# The Firebird server the BACKUP/RESTORE tests run against; with it set up they must not skip.
"$root/scripts/firebird-test-server.sh" "$build_dir"
export ZELVANO_FB_REQUIRED=1
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 "$@"
