# shellcheck shell=bash
# Sourced by the benchmark scripts: `bench_start TARGET ROUNDS` sets root, build_dir (BUILD_DIR,
# default build/), rounds and bench (TARGET, built first); `bench_firebird` makes sure the
# Firebird test server runs and exports its settings (ZELVANO_FB_*); `bench_settings` writes the
# program's settings files.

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

# The program's two settings files in folder $1: the administrator $4 / $5 of the server at $2:$3,
# the database $6, the backup folder $7; RESTORE's client the system's 3.0 one.
bench_settings() {
  local fbclient3
  fbclient3=$(readlink -f "$(ldconfig -p | awk '/libfbclient\.so\.2 / { print $NF; exit }')")
  printf '[PROGRAMA]\nUSUARIO=%s\nSENHA=%s\nFBCLIENT3=%s\n' "$4" "$5" "$fbclient3" >"$1/zelvano3.ini"
  chmod 600 "$1/zelvano3.ini"
  printf '[MIGRACAO]\r\nHOST=%s\r\nPORTA=%s\r\nDATABASE=%s\r\nLOCALBACKUP=%s\r\nNOMEBACKUP=ZARNEK.FBK\r\n' \
    "$2" "$3" "$6" "$7" >"$1/migracao.ini"
}

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
