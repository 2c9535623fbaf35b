#!/usr/bin/env bash
# Updates the picture of the main window under Wine that the README shows
# (docs/screenshot-windows.png): runs scripts/windows-test.sh and, when its tests pass, copies the
# screenshot it saved in the build folder. Usage (as root): update-windows-screenshot.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
BUILD_DIR=$build_dir "$root/scripts/windows-test.sh"
cp "$build_dir/screenshot-windows.png" "$root/docs/screenshot-windows.png"
echo "Updated docs/screenshot-windows.png; commit it if the window changed."
