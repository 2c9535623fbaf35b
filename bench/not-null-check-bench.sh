#!/usr/bin/env bash
# The look for NULL under NOT NULL before BACKUP, against gbak -b of the same database, on the
# Firebird 2.5 test server (the server BACKUP reads from): a generated table of 1,000,000 rows
# whose NOT NULL columns hold values (nothing found: the whole table is read), once with a NOT
# NULL columns that lead no index (one scan of the table for them) and once with an index led by
# each (look-ups through the indices); then the whole BACKUP of it from the 2.5 server (the click:
# checks, service, record, copy, deletion), through the program's own classes, with no index, to
# set the scan against what the budget names.
# Usage (as root): bench/not-null-check-bench.sh [rounds]   (BUILD_DIR selects the build folder)
# The generated database is kept in /var/tmp/zelvano-bench-nulls and reused by later runs.
set -euo pipefail
# shellcheck source=bench-common.sh
. "$(dirname "$0")/bench-common.sh"
work=/var/tmp/zelvano-bench-nulls

bench_start not_null_check_bench "${1:-5}"
"$root/scripts/firebird25-test-server.sh" "$build_dir" >&2
set -a
# shellcheck disable=SC1091
. "$build_dir/firebird25-test-server.env"
set +a
fb25=$ZELVANO_FB25_ROOT/bin
server="$ZELVANO_FB25_HOST/$ZELVANO_FB25_PORT"
credentials=(-user "$ZELVANO_FB25_USER" -password "$ZELVANO_FB25_PASSWORD")

mkdir -p "$work"
chmod 777 "$work"
database=$work/nulls.fdb
if [ ! -f "$database" ]; then
  echo "Generating the database (once)..."
  "$fb25/isql" -q -b "${credentials[@]}" <<SQL
create database '$server:$database' page_size 8192 default character set UTF8;
create table movimentos (id integer not null primary key, conta integer not null, valor numeric(12, 2) not null,
                         historico varchar(80) not null, data date);
commit;
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < 1000000) do begin
    insert into movimentos values (:i, mod(:i * 7, 5000), mod(:i * 13, 100000) / 100.0,
                                   'MOVIMENTO ' || :i || ' ' || uuid_to_char(gen_uuid()), date '2020-01-01');
    i = i + 1;
  end
end^
set term ;^
commit;
SQL
fi
echo "Database: $(du -m "$database" | cut -f1) MB"

seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null; awk -v a="$EPOCHREALTIME" -v b="$start" 'BEGIN { printf "%.3f", a - b }'; }
gbak_times=()
for _ in $(seq "$rounds"); do
  gbak_times+=("$(seconds "$fb25/gbak" -b -g -v "${credentials[@]}" -se "$server:service_mgr" "$database" "$work/peer.fbk")")
  rm -f "$work/peer.fbk"
done
gbak_b=$(printf '%s\n' "${gbak_times[@]}" | median)

indices() {  # create|drop: an index led by each NOT NULL column the primary key does not lead
  local sql=
  for column in conta valor historico; do
    if [ "$1" = create ]; then sql+="create index idx_movimentos_$column on movimentos ($column);"
    else sql+="drop index idx_movimentos_$column;"; fi
  done
  "$fb25/isql" -q "${credentials[@]}" "$server:$database" <<<"$sql commit;" >/dev/null 2>&1 || true
}
indices drop
scan=$("$bench" "$server:$database" "$ZELVANO_FB25_USER" "$ZELVANO_FB25_PASSWORD" "$rounds" | field check_s)
indices create
indexed=$("$bench" "$server:$database" "$ZELVANO_FB25_USER" "$ZELVANO_FB25_PASSWORD" "$rounds" | field check_s)
indices drop

# The whole BACKUP, on a copy: it deletes the database, whose copy BDZARNEK.FDB comes back for the
# next round.
cmake --build "$build_dir" --target backup_restore_bench >/dev/null
program=$work/programa/
backups=$work/BACKUP
rm -rf "$program" "$backups" "$work/ZARNEK.FDB"
mkdir -p "$program"
cp "$database" "$work/ZARNEK.FDB"
bench_settings "$program" "$ZELVANO_FB25_HOST" "$ZELVANO_FB25_PORT" "$ZELVANO_FB25_USER" "$ZELVANO_FB25_PASSWORD" \
  "$work/ZARNEK.FDB" "$backups"
: >"$work/backup.txt"
for _ in $(seq "$rounds"); do
  "$build_dir/bench/backup_restore_bench" backup "$program" >>"$work/backup.txt"
  mv "$backups/BDZARNEK.FDB" "$work/ZARNEK.FDB"
done
backup_total=$(field total_s <"$work/backup.txt" | median)
backup_checks=$(field checks_s <"$work/backup.txt" | median)
rm -rf "$program" "$backups" "$work/ZARNEK.FDB" "$work/backup.txt"

echo
printf '%-62s %8s\n' "gbak -b (2.5, through the service), median" "${gbak_b} s"
printf '%-62s %8s  ratio %s\n' "check, 3 NOT NULL columns lead no index (one scan)" "${scan} s" \
  "$(awk -v a="$scan" -v b="$gbak_b" 'BEGIN { printf "%.3f", a / b }')"
printf '%-62s %8s  ratio %s\n' "check, every NOT NULL column leads an index" "${indexed} s" \
  "$(awk -v a="$indexed" -v b="$gbak_b" 'BEGIN { printf "%.3f", a / b }')"
printf '%-62s %8s\n' "the whole BACKUP (the click), no index, median" "${backup_total} s"
printf '%-62s %8s  ratio %s\n' "BACKUP checks, question and single-user shutdown, no index" "${backup_checks} s" \
  "$(awk -v a="$backup_checks" -v b="$backup_total" 'BEGIN { printf "%.3f", a / b }')"
printf '%-62s %8s  ratio %s\n' "check, no index, against the whole BACKUP" "${scan} s" \
  "$(awk -v a="$scan" -v b="$backup_total" 'BEGIN { printf "%.3f", a / b }')"
