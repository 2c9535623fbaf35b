# shellcheck shell=bash
# Sourced by the benchmark scripts: `bench_start TARGET ROUNDS` sets root, build_dir (BUILD_DIR,
# default build/), rounds and bench (TARGET, built first); `bench_firebird` makes sure the
# Firebird test server runs and exports its settings (ZELVANO_FB_*).

# shellcheck disable=SC2034  # root, build_dir, rounds and bench are for the sourcing script
bench_start() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build_dir=${BUILD_DIR:-$root/build}
  rounds=$2
  # Measured without the sanitizers the test command builds with.
  BUILD_DIR=$build_dir BUILD_TARGET=$1 "$root/scripts/build.sh" -DZELVANO_SANITIZE=OFF -DZELVANO_BUILD_BENCH=ON \
    >/dev/null
  bench="$build_dir/bench/$1"
}

bench_firebird() {
  "$root/scripts/firebird-test-server.sh" "$build_dir" >&2
  set -a
  # shellcheck disable=SC1091
  . "$build_dir/firebird-test-server.env"
  set +a
}

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
