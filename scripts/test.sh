#!/usr/bin/env bash
# Installs what is missing, builds, starts the Firebird server the tests need, runs every test:
# Linux (built with the sanitizers), then the Windows build under Wine. At the end it lists what
# it changed on this system and the time of each phase.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
# shellcheck source=host.sh
. "$root/scripts/host.sh"

ZELVANO_HOST_CHANGES=$(mktemp)
export ZELVANO_HOST_CHANGES
phase_times=()
summary() {
  echo
  if [ -s "$ZELVANO_HOST_CHANGES" ]; then
    echo "This run changed the system:"
    sed 's/^/  - /' "$ZELVANO_HOST_CHANGES"
  else
    echo "This run changed nothing on the system beyond its build folders."
  fi
  rm -f "$ZELVANO_HOST_CHANGES"
  echo "Time of each phase:"
  local line
  for line in "${phase_times[@]}"; do echo "  $line"; done
  printf '  %-28s %3d min %02d s\n' "whole run" $((SECONDS / 60)) $((SECONDS % 60))
}
trap summary EXIT

# Runs the command after $1 as the phase named $1 and notes its time (also when it fails). Inside
# it errexit does not hold: a phase of several commands chains them with &&.
phase() {
  local name=$1 started=$SECONDS status=0
  shift
  "$@" || status=$?
  local took=$((SECONDS - started))
  phase_times+=("$(printf '%-28s %3d min %02d s%s' "$name" $((took / 60)) $((took % 60)) \
    "$([ "$status" = 0 ] || echo " (failed)")")")
  return "$status"
}

# Every test, in one build made with AddressSanitizer and UndefinedBehaviorSanitizer (the program
# the end-to-end tests start too). The client libraries the tests load and replace leave dynamic
# TLS that LeakSanitizer's tracer crashes on; it does not follow that TLS, and still reports leaks.
linux_tests() {
  # The Firebird servers the BACKUP/RESTORE tests run against, Debian's 3.0 and a real 2.5 beside
  # it; with them set up the tests must not skip.
  "$root/scripts/firebird-test-server.sh" "$build_dir" &&
    "$root/scripts/firebird25-test-server.sh" "$build_dir" &&
    ZELVANO_FB_REQUIRED=1 ASAN_OPTIONS=halt_on_error=1:intercept_tls_get_addr=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 600 "$@"
}

"$root/scripts/install-deps.sh" test
# Compiled objects are kept between runs, beside the Windows dependencies, whatever folder the
# sources are cloned into; a run with nothing changed compiles nothing.
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/zelvano3-ccache} CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
if [ ! -d "$CCACHE_DIR" ]; then
  mkdir -p "$CCACHE_DIR"
  host_changed "compiler cache made in $CCACHE_DIR"
fi
# Every source file laid out as .clang-format says, before anything is built.
phase "format check" "$root/scripts/check-format.sh"
# ZELVANO_SANITIZE_TESTS=0 builds without the sanitizers.
sanitize=ON
[ "${ZELVANO_SANITIZE_TESTS:-1}" = 1 ] || sanitize=OFF
phase "build" "$root/scripts/build.sh" -DZELVANO_WERROR=ON -DZELVANO_SANITIZE=$sanitize
# The naming rule and a few bug-prone and performance checks, on the build's compile commands.
phase "clang-tidy" "$root/scripts/check-tidy.sh" "$build_dir"
phase "Linux tests" linux_tests "$@"
# Then the Windows build and its tests under Wine (ZELVANO_WINDOWS_TESTS=0 leaves them out). The
# first run on a machine builds the mingw dependencies into their cache (see README, Windows).
if [ "${ZELVANO_WINDOWS_TESTS:-1}" = 1 ]; then
  phase "Windows dependencies" "$root/scripts/windows-deps.sh"
  phase "Windows build and tests" env BUILD_DIR="$build_dir-windows" "$root/scripts/windows-test.sh"
fi
