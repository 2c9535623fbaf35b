#!/usr/bin/env bash
# Installs what is missing, builds, starts the Firebird server the tests need, runs every test:
# Linux, then the core tests sanitized, then the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
# Every source file laid out as .clang-format says, before anything is built.
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" -DZELVANO_WERROR=ON
build_dir=${BUILD_DIR:-$root/build}
# The naming rule and a few bug-prone and performance checks, on the build's compile commands.
"$root/scripts/check-tidy.sh" "$build_dir"
# The Firebird server the BACKUP/RESTORE tests run against; with it set up they must not skip.
"$root/scripts/firebird-test-server.sh" "$build_dir"
export ZELVANO_FB_REQUIRED=1
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 "$@"
# Then the core tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of their own (ZELVANO_SANITIZE_TESTS=0 leaves them out).
if [ "${ZELVANO_SANITIZE_TESTS:-1}" = 1 ]; then
  sanitized_dir=$build_dir-asan
  # The client libraries the tests load and replace leave dynamic TLS that LeakSanitizer's
  # tracer crashes on; it does not follow that TLS, and still reports leaks.
  export ASAN_OPTIONS=halt_on_error=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  BUILD_DIR=$sanitized_dir BUILD_TARGET=zelvano_core_tests "$root/scripts/build.sh" -DZELVANO_WERROR=ON \
    -DZELVANO_SANITIZE=ON -DZELVANO_BUILD_BENCH=OFF
  "$root/scripts/firebird-test-server.sh" "$sanitized_dir"
  ctest --test-dir "$sanitized_dir" -L core --output-on-failure --timeout 600 "$@"
fi
# Then the Windows build and its tests under Wine (ZELVANO_WINDOWS_TESTS=0 leaves them out). The
# first run on a machine builds the mingw dependencies into their cache (see README, Windows).
if [ "${ZELVANO_WINDOWS_TESTS:-1}" = 1 ]; then
  "$root/scripts/windows-deps.sh"
  BUILD_DIR=$build_dir-windows "$root/scripts/windows-test.sh"
fi
