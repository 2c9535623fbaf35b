#!/usr/bin/env bash
# BACKUP and RESTORE against the server's own tool, side by side, on a generated database of
# about 1 GB (several tables, indexes, blobs, and what the checks read: procedures, triggers,
# views, computed columns, check constraints, a UDF declaration, text in character set NONE):
#   the BACKUP click (to the database's deletion)  vs  gbak -b -g -v -se + cp + sync of the database
#   the RESTORE click, less its 3-second pause      vs  gbak -c -v -se
# each as the median of the rounds' ratios (goal <= 1.0), and one row per step of each click beside
# the peer's whole run, from the times of the log lines (bench/backup_restore_bench.cpp names the
# steps). Also the program's peak memory during BACKUP (target < 100 MB).
# gbak gets -g because BACKUP asks the service for no garbage collection too. BACKUP's copy of the
# database is on the disk before the database goes, so the peer's cp is followed by sync.
# BENCH_SERVER=2.5 makes BACKUP read from the Firebird 2.5 test server (localhost/3051; its own
# generated database, by its isql; the peer is its gbak), RESTORE then restores onto 3.0 as always.
# Usage (as root): bench/backup-restore-bench.sh [rounds, default 5]   (BUILD_DIR selects the build folder,
# BENCH_WORK the folder of the generated databases, default /var/tmp/zelvano-bench, reused by
# later runs).
set -euo pipefail
# shellcheck source=bench-common.sh
. "$(dirname "$0")/bench-common.sh"
work=${BENCH_WORK:-/var/tmp/zelvano-bench}
old_server=${BENCH_SERVER:-3.0}

bench_start backup_restore_bench "${1:-5}"
bench_firebird
export ISC_USER=$ZELVANO_FB_USER ISC_PASSWORD=$ZELVANO_FB_PASSWORD
service="$ZELVANO_FB_HOST/$ZELVANO_FB_PORT:service_mgr"
# Where BACKUP reads from: host, port, isql, gbak (with their environment).
from_host=$ZELVANO_FB_HOST from_port=$ZELVANO_FB_PORT from_user=$ZELVANO_FB_USER from_password=$ZELVANO_FB_PASSWORD
from_isql=(isql-fb) from_gbak=(gbak) source_name=fonte.fdb
if [ "$old_server" = 2.5 ]; then
  "$root/scripts/firebird25-test-server.sh" "$build_dir" >&2
  set -a
  # shellcheck disable=SC1091
  . "$build_dir/firebird25-test-server.env"
  set +a
  old=(env FIREBIRD="$ZELVANO_FB25_ROOT" ISC_USER="$ZELVANO_FB25_USER" ISC_PASSWORD="$ZELVANO_FB25_PASSWORD")
  from_host=$ZELVANO_FB25_HOST from_port=$ZELVANO_FB25_PORT source_name=fonte25.fdb
  from_user=$ZELVANO_FB25_USER from_password=$ZELVANO_FB25_PASSWORD
  from_isql=("${old[@]}" "$ZELVANO_FB25_ROOT/bin/isql") from_gbak=("${old[@]}" "$ZELVANO_FB25_ROOT/bin/gbak")
fi

mkdir -p "$work"
chgrp firebird "$work"
chmod 2770 "$work"
source_db=$work/$source_name
database=$work/ZARNEK.FDB
backups=$work/BACKUP
program=$work/programa/
rm -rf "$backups" "$program" "$database" "$work/RESTAURADO.FDB" "$work"/peer*
mkdir -p "$program"

# What the checks read, as a small business system has it: 200 procedures, 100 triggers, 50 views,
# computed columns and check constraints, a UDF declaration, text in character set NONE.
checked_objects() {
  cat <<SQL
create table historico (id integer not null primary key, cliente_id integer,
                        texto varchar(200) character set none, nota blob sub_type text character set none,
                        dobro computed by (cliente_id * 2), check (cliente_id >= 0));
create table auditoria (id integer not null primary key, tabela varchar(31), quando timestamp);
create generator gen_auditoria;
declare external function f_bench integer returns integer by value entry_point 'f_bench' module_name 'bench_udf';
commit;
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < 200000) do begin
    insert into historico (id, cliente_id, texto, nota)
      values (:i, mod(:i, 600000), 'ATENÇÃO ' || :i || ' PAGAMENTO NÃO CONFIRMADO', 'observação ' || :i);
    i = i + 1;
  end
end^
SQL
  local i
  for i in $(seq 1 200); do
    cat <<SQL
create procedure p_total_$i (cliente integer, desde timestamp) returns (total numeric(18, 2), pedidos integer) as
declare variable valor numeric(12, 2);
begin
  total = 0;
  pedidos = 0;
  for select p.total from pedidos p join clientes c on c.id = p.cliente_id
      where p.cliente_id = :cliente and c.criado >= :desde into :valor do begin
    total = total + coalesce(valor, 0) * $i;
    pedidos = pedidos + 1;
  end
  if (pedidos = 0) then total = null;
  suspend;
end^
SQL
  done
  for i in $(seq 1 100); do
    cat <<SQL
create trigger t_auditoria_$i for historico active before update position $i as
begin
  if (new.texto is distinct from old.texto) then
    insert into auditoria (id, tabela, quando) values (gen_id(gen_auditoria, 1), 'HISTORICO', current_timestamp);
end^
SQL
  done
  echo 'set term ;^'
  for i in $(seq 1 50); do
    echo "create view v_pedidos_$i (cliente, cidade, total) as select c.nome, c.cidade, sum(p.total) from clientes c join pedidos p on p.cliente_id = c.id where mod(c.id, 50) = $((i - 1)) group by c.nome, c.cidade;"
  done
  echo 'commit;'
}

if [ ! -f "$source_db" ]; then
  echo "Generating the database (once)..."
  "${from_isql[@]}" -q -b -ch UTF8 <<SQL
create database '$from_host/$from_port:$source_db' page_size 8192 default character set UTF8;
create table clientes (id integer not null primary key, nome varchar(100), cidade varchar(60), criado timestamp);
create table pedidos (id integer not null primary key, cliente_id integer not null references clientes (id),
                      total numeric(12, 2), obs varchar(200));
create table documentos (id integer not null primary key, pedido_id integer references pedidos (id),
                         conteudo blob sub_type binary);
create index idx_clientes_cidade on clientes (cidade);
create index idx_pedidos_total on pedidos (total);
commit;
set term ^;
execute block as
declare i integer = 0;
begin
  while (i < 600000) do begin
    insert into clientes values (:i, 'CLIENTE ' || :i || ' ' || uuid_to_char(gen_uuid()),
                                 'CIDADE ' || mod(:i, 997), dateadd(mod(:i, 3650) day to date '2015-01-01'));
    i = i + 1;
  end
end^
execute block as
declare i integer = 0;
begin
  while (i < 1500000) do begin
    insert into pedidos values (:i, mod(:i * 7, 600000), mod(:i * 13, 100000) / 100.0,
                                'PEDIDO ' || uuid_to_char(gen_uuid()) || ' ' || uuid_to_char(gen_uuid()));
    i = i + 1;
  end
end^
execute block as
declare i integer = 0;
begin
  while (i < 9000) do begin
    insert into documentos values (:i, :i * 100,
      cast(rpad(uuid_to_char(gen_uuid()), 20000, uuid_to_char(gen_uuid())) as blob sub_type binary)
      || rpad(uuid_to_char(gen_uuid()), 20000, uuid_to_char(gen_uuid())));
    i = i + 1;
  end
end^
set term ;^
commit;
SQL
  checked_objects | "${from_isql[@]}" -q -b -ch UTF8 "$from_host/$from_port:$source_db"
fi
echo "Database: $(du -m "$source_db" | cut -f1) MB"

settings() {  # HOST PORT USER PASSWORD DATABASE
  bench_settings "$program" "$1" "$2" "$3" "$4" "$5" "$backups"
}
seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null; awk -v a="$EPOCHREALTIME" -v b="$start" 'BEGIN { printf "%.3f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "BACKUP from Firebird $old_server ($from_host/$from_port), RESTORE onto 3.0; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
cp "$source_db" "$database"
chown firebird:firebird "$database"
settings "$from_host" "$from_port" "$from_user" "$from_password" "$database"
: >"$work/backup.txt"
: >"$work/peer-backup.txt"
# BACKUP: to the database's deletion; then the copy goes back as the database for the next run.
# Each timed run begins with nothing left to write from the one before (the last backup file).
time_program_backup() {
  sync
  "$bench" backup "$program" | tee -a "$work/backup.txt" | sed "s/^/  round $round BACKUP: /"
  mv "$backups/BDZARNEK.FDB" "$database"
  chown firebird:firebird "$database"
}
time_peer_backup() {
  sync
  peer_backup=$(seconds "${from_gbak[@]}" -b -g -v -se "$from_host/$from_port:service_mgr" "$database" "$work/peer.fbk")
  peer_copy=$(seconds sh -c 'cp "$1" "$2" && sync "$2"' sh "$database" "$work/peer-copia.fdb")
  rm -f "$work/peer.fbk" "$work/peer-copia.fdb"
}
# Which of the two goes first alternates from round to round, so that neither always runs in what
# the other left behind.
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then time_program_backup; time_peer_backup; else time_peer_backup; time_program_backup; fi
  peer_hash=$(seconds sha256sum "$backups/ZARNEK.FBK")
  echo "  round $round gbak -b: ${peer_backup}s  cp + sync: ${peer_copy}s  sha256sum: ${peer_hash}s"
  echo "$peer_backup $peer_copy $peer_hash" >>"$work/peer-backup.txt"
done

: >"$work/restore.txt"
: >"$work/peer-restore.txt"
restored=$work/RESTAURADO.FDB
settings "$ZELVANO_FB_HOST" "$ZELVANO_FB_PORT" "$ZELVANO_FB_USER" "$ZELVANO_FB_PASSWORD" "$restored"
time_program_restore() {
  sync
  "$bench" restore "$program" | tee -a "$work/restore.txt" | sed "s/^/  round $round RESTORE: /"
  rm -f "$restored"
}
time_peer_restore() {
  sync
  peer_restore=$(seconds gbak -c -v -se "$service" "$backups/ZARNEK.FBK" "$work/peer.fdb")
  rm -f "$work/peer.fdb"
}
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then time_program_restore; time_peer_restore; else time_peer_restore; time_program_restore; fi
  echo "  round $round gbak -c: ${peer_restore}s"
  echo "$peer_restore" >>"$work/peer-restore.txt"
done

# Each round's click against the peer's run beside it.
paste -d' ' <(field total_s <"$work/backup.txt") "$work/peer-backup.txt" |
  awk '{ print $1 / ($2 + $3) }' >"$work/backup-ratios.txt"
paste -d' ' <(field click_s <"$work/restore.txt") "$work/peer-restore.txt" |
  awk '{ print $1 / $2 }' >"$work/restore-ratios.txt"
gbak_backup=$(cut -d' ' -f1 "$work/peer-backup.txt" | median)
cp_copy=$(cut -d' ' -f2 "$work/peer-backup.txt" | median)
sha256sum_file=$(cut -d' ' -f3 "$work/peer-backup.txt" | median)
peer_backup=$(awk '{ print $1 + $2 }' "$work/peer-backup.txt" | median)
gbak_restore=$(median <"$work/peer-restore.txt")
peak=$(field peak_rss_mb <"$work/backup.txt" | sort -g | tail -n 1)

echo
row() {  # LABEL SECONDS PEER
  printf '%-58s %9ss %9ss %7s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"
}
steps() {  # FILE PEER (KEY LABEL)...
  local file=$1 peer=$2
  shift 2
  while [ $# -gt 0 ]; do
    row "  $2" "$(field "$1" <"$file" | median)" "$peer"
    shift 2
  done
}
printf '%-58s %10s %10s %7s\n' "median of $rounds rounds, BACKUP from $old_server" "Zelvano3" "peer" "ratio"
row "BACKUP click vs gbak -b -g -v -se + cp + sync" "$(field total_s <"$work/backup.txt" | median)" "$peer_backup"
steps "$work/backup.txt" "$peer_backup" \
  checks_s "checks before, the question, single-user shutdown" \
  full_s "full shutdown, read back" \
  take_s "the database file taken" \
  copy_s "copy to BDZARNEK.FDB (on the disk later: see deletion)" \
  online_s "the copy online, the catalog read from it" \
  service_s "the backup service on the copy (SHA-256 alongside)" \
  record_s "rest of the SHA-256, the record, the rename" \
  delete_s "shutdown re-read, the copy on the disk, the deletion"
printf '%-58s %9s\n' "  median of the rounds' ratios (goal <= 1.0)" "$(median <"$work/backup-ratios.txt")"
row "RESTORE click less its pause vs gbak -c -v -se" "$(field click_s <"$work/restore.txt" | median)" "$gbak_restore"
steps "$work/restore.txt" "$gbak_restore" \
  pause_s "the client library's copy and the pause" \
  checks_s "checks before: version, the record read" \
  room_s "the size, the room, to the service's first line" \
  service_s "the restore service (SHA-256 alongside)" \
  hash_s "what is left of the SHA-256 after the service" \
  after_s "checks after, the summary"
printf '%-58s %9s\n' "  median of the rounds' ratios (goal <= 1.0)" "$(median <"$work/restore-ratios.txt")"
printf '%-58s %9ss %9ss (gbak -b alone; cp + sync alone)\n' "peer parts" "$gbak_backup" "$cp_copy"
printf '%-58s %9ss\n' "sha256sum of the backup file" "$sha256sum_file"
printf '%-58s %8s MB (target < 100 MB)\n' "peak memory during BACKUP" "$peak"
echo "(load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
rm -f "$work"/peer-*.txt "$work"/*-ratios.txt
