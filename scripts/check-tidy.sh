#!/usr/bin/env bash
# Fails, naming each finding, when the sources in src/ and the fixtures in tests/support/ break the
# naming rule or one of the few bug-prone and performance checks of .clang-tidy.
# Usage: scripts/check-tidy.sh BUILD_DIR (a configured build folder: its compile_commands.json).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:?usage: check-tidy.sh BUILD_DIR}
run=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
# Quiet unless something is found: run-clang-tidy prints every command it runs.
# The build is GCC's: clang does not know some of its warning options (the sanitized build's).
if ! output=$("$run" -p "$build_dir" -quiet -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
  "^$root/(src|tests/support)/.*\.cpp$" 2>&1); then
  echo "$output" | grep -E '(error|warning): ' | sort -u >&2
  echo "clang-tidy found the above (.clang-tidy; README: Naming)." >&2
  exit 1
fi
