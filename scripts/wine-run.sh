#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest (its CMAKE_CROSSCOMPILING_EMULATOR). Wine's output
# goes to a file, never to CTest's pipe: the Wine server and its desktop process would inherit the
# pipe and keep it open long after the program ends. Windows' CR LF becomes LF, so that the test
# names CTest reads from --gtest_list_tests carry no CR. Expects WINEPREFIX with a running server
# (scripts/windows-test.sh).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=windows-env.sh
. "$root/scripts/windows-env.sh"
# A Qt Test program given -o FILE,txt writes its report there (see zelvano_add_gui_test).
report=
for argument in "$@"; do
  case $argument in *-report.txt,txt) report=${argument%,txt} ;; esac
done
[ -z "$report" ] || rm -f "$report"
output=$(mktemp)
"$windows_wine32" "$@" >"$output" 2>&1 </dev/null
status=$?
# Once in a few hundred runs Wine ends at once, saying nothing and starting nothing (seen with a
# test that passed in the runs before and after): said, and tried once more.
if [ "$status" -ne 0 ] && [ ! -s "$output" ] && { [ -z "$report" ] || [ ! -f "$report" ]; }; then
  echo "(Wine ended with status $status and no word from the program; once more)"
  "$windows_wine32" "$@" >"$output" 2>&1 </dev/null
  status=$?
fi
tr -d '\r' <"$output"
rm -f "$output"
if [ -n "$report" ]; then
  if [ -f "$report" ]; then tr -d '\r' <"$report"; else echo "(no report written: $report)"; fi
fi
exit "$status"
