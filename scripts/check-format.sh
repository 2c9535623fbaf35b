#!/usr/bin/env bash
# Fails, naming them, when source files differ from the layout .clang-format gives them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sources() {
  if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h'
  else
    find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0
  fi
}
unformatted=()
while IFS= read -r -d '' file; do
  clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(sources)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not laid out as .clang-format says (clang-format -i FILE): ${unformatted[*]}" >&2
  exit 1
fi
