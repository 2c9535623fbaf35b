#!/usr/bin/env bash
# BACKUP and RESTORE against the server's own tool, side by side, on a generated database of
# at least 500 MB (several tables, indexes, blobs, and what the checks read: procedures, triggers,
# views, computed columns, check constraints, a UDF declaration, text in character set NONE), on
# the same server:
#   BACKUP's service phase            vs  gbak -b -g -v -se   (median ratio target <= 1.05)
#   BACKUP before the service         vs  gbak -b -g -v -se   (median ratio target <= 0.10)
#   BACKUP before the service         vs  the whole BACKUP    (median ratio target <= 0.10)
#   BACKUP's record after the service vs  sha256sum           (no target: the step is more than the hash)
#   the database copy                 vs  cp + sync           (median ratio target <= 1.05)
#   peak memory of the program during BACKUP                  (target < 100 MB)
#   RESTORE before the service        vs  sha256sum           (no target: the step is more than the hash)
#   RESTORE's service phase           vs  gbak -c -v -se      (median ratio target <= 1.05)
#   RESTORE after the service         vs  gbak -c -v -se      (median ratio target <= 0.10)
# Before BACKUP's service: the version, the room, the names and sources, the users, the UDFs, the
# NONE-text sample, the other connections, the shutdown, the generators and indices. After it: the
# full shutdown, the backup file's SHA-256 and the record. Before RESTORE's service: the backup
# file's SHA-256 against the record, the room. After it: the opening, the counts, generators and
# indices, the users, the UDFs, the recompiled sources, a 2.x client's login, the summary.
# gbak gets -g because BACKUP asks the service for no garbage collection too. BACKUP flushes its
# copy to the disk before it takes its name, so the peer is cp followed by sync of that file.
# Usage (as root): bench/backup-restore-bench.sh [rounds]   (BUILD_DIR selects the build folder)
# The generated database is kept in /var/tmp/zelvano-bench and reused by later runs.
set -euo pipefail
# shellcheck source=bench-common.sh
. "$(dirname "$0")/bench-common.sh"
work=/var/tmp/zelvano-bench

bench_start backup_restore_bench "${1:-3}"
bench_firebird
export ISC_USER=$ZELVANO_FB_USER ISC_PASSWORD=$ZELVANO_FB_PASSWORD
service="$ZELVANO_FB_HOST/$ZELVANO_FB_PORT:service_mgr"

mkdir -p "$work"
chgrp firebird "$work"
chmod 2770 "$work"
source_db=$work/fonte.fdb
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
  isql-fb -q -b -ch UTF8 <<SQL
create database '$ZELVANO_FB_HOST/$ZELVANO_FB_PORT:$source_db' page_size 8192 default character set UTF8;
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
  checked_objects | isql-fb -q -b -ch UTF8 "$ZELVANO_FB_HOST/$ZELVANO_FB_PORT:$source_db"
fi
echo "Database: $(du -m "$source_db" | cut -f1) MB"

cat >"$program/zelvano3.ini" <<INI
[PROGRAMA]
USUARIO=$ZELVANO_FB_USER
SENHA=$ZELVANO_FB_PASSWORD
FBCLIENT3=$(readlink -f "$(ldconfig -p | awk '/libfbclient\.so\.2 / { print $NF; exit }')")
INI
chmod 600 "$program/zelvano3.ini"
settings() {  # DATABASE
  printf '[MIGRACAO]\r\nHOST=%s\r\nPORTA=%s\r\nDATABASE=%s\r\nLOCALBACKUP=%s\r\nNOMEBACKUP=ZARNEK.FBK\r\n' \
    "$ZELVANO_FB_HOST" "$ZELVANO_FB_PORT" "$1" "$backups" >"$program/migracao.ini"
}
seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null; awk -v a="$EPOCHREALTIME" -v b="$start" 'BEGIN { printf "%.3f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

cp "$source_db" "$database"
chown firebird:firebird "$database"
settings "$database"
: >"$work/backup.txt"
for round in $(seq "$rounds"); do
  # BACKUP: service, copy, deletion; then the copy goes back as the database for the next round.
  "$bench" backup "$program" | tee -a "$work/backup.txt" | sed "s/^/  round $round BACKUP: /"
  mv "$backups/BDZARNEK.FDB" "$database"
  chown firebird:firebird "$database"
  peer_backup=$(seconds gbak -b -g -v -se "$service" "$database" "$work/peer.fbk")
  peer_copy=$(seconds sh -c 'cp "$1" "$2" && sync "$2"' sh "$database" "$work/peer-copia.fdb")
  peer_hash=$(seconds sha256sum "$backups/ZARNEK.FBK")
  echo "  round $round gbak -b: ${peer_backup}s  cp: ${peer_copy}s  sha256sum: ${peer_hash}s"
  echo "$peer_backup $peer_copy $peer_hash" >>"$work/peer-backup.txt"
  rm -f "$work/peer.fbk" "$work/peer-copia.fdb"
done

: >"$work/restore.txt"
restored=$work/RESTAURADO.FDB
settings "$restored"
for round in $(seq "$rounds"); do
  "$bench" restore "$program" | tee -a "$work/restore.txt" | sed "s/^/  round $round RESTORE: /"
  rm -f "$restored"
  peer_restore=$(seconds gbak -c -v -se "$service" "$backups/ZARNEK.FBK" "$work/peer.fdb")
  echo "  round $round gbak -c: ${peer_restore}s"
  echo "$peer_restore" >>"$work/peer-restore.txt"
  rm -f "$work/peer.fdb"
done

ours_backup=$(field service_s <"$work/backup.txt" | median)
backup_before=$(field before_s <"$work/backup.txt" | median)
backup_after=$(field after_s <"$work/backup.txt" | median)
ours_copy=$(field copy_s <"$work/backup.txt" | median)
backup_total=$(field total_s <"$work/backup.txt" | median)
peak=$(field peak_rss_mb <"$work/backup.txt" | sort -g | tail -n 1)
gbak_backup=$(cut -d' ' -f1 "$work/peer-backup.txt" | median)
cp_copy=$(cut -d' ' -f2 "$work/peer-backup.txt" | median)
sha256sum_file=$(cut -d' ' -f3 "$work/peer-backup.txt" | median)
ours_restore=$(field service_s <"$work/restore.txt" | median)
restore_before=$(field before_s <"$work/restore.txt" | median)
restore_after=$(field after_s <"$work/restore.txt" | median)
gbak_restore=$(median <"$work/peer-restore.txt")
rm -f "$work"/peer-*.txt

echo
row() {  # LABEL OURS PEER TARGET
  printf '%-36s %11ss %11ss %8s %8s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"
}
printf '%-36s %12s %12s %8s %8s\n' "median of $rounds rounds" "Zelvano3" "peer" "ratio" "target"
row "BACKUP service vs gbak -b" "$ours_backup" "$gbak_backup" "<= 1.05"
row "BACKUP before the service vs gbak -b" "$backup_before" "$gbak_backup" "<= 0.10"
row "BACKUP before the service vs BACKUP" "$backup_before" "$backup_total" "<= 0.10"
row "BACKUP record vs sha256sum" "$backup_after" "$sha256sum_file" "-"
row "database copy vs cp" "$ours_copy" "$cp_copy" "<= 1.05"
row "RESTORE before the service vs sha256sum" "$restore_before" "$sha256sum_file" "-"
row "RESTORE service vs gbak -c" "$ours_restore" "$gbak_restore" "<= 1.05"
row "RESTORE after the service vs gbak -c" "$restore_after" "$gbak_restore" "<= 0.10"
printf '%-36s %10s MB %12s %8s %8s\n' "peak memory during BACKUP" "$peak" "" "" "< 100 MB"
echo "(peak memory: the program's resident high-water mark over the whole BACKUP run)"
