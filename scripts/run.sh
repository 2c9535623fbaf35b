#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without a display the program
# itself says so and how to try it under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" build
# The test command builds the same folder with the sanitizers; the program is built without them.
"$root/scripts/build.sh" -DZELVANO_SANITIZE=OFF
build_dir=${BUILD_DIR:-$root/build}
exec "$build_dir/src/app/zelvano3"
