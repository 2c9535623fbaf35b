#!/usr/bin/env bash
# BACKUP and RESTORE against the server's own tool, side by side, on a generated database of
# at least 500 MB (several tables, indexes, blobs), on the same server:
#   BACKUP's service phase  vs  gbak -b -g -v -se   (median ratio target <= 1.05)
#   the database copy       vs  cp + sync           (median ratio target <= 1.05)
#   peak memory of the program during BACKUP        (target < 100 MB)
#   RESTORE's service phase vs  gbak -c -v -se      (median ratio target <= 1.05)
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
rm -rf "$backups" "$program" "$database" "$work"/peer*
mkdir -p "$program"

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
  # BACKUP copies the database in full shutdown: the copy comes back online for the next round.
  gfix -online "$ZELVANO_FB_HOST/$ZELVANO_FB_PORT:$database"
  peer_backup=$(seconds gbak -b -g -v -se "$service" "$database" "$work/peer.fbk")
  peer_copy=$(seconds sh -c 'cp "$1" "$2" && sync "$2"' sh "$database" "$work/peer-copia.fdb")
  echo "  round $round gbak -b: ${peer_backup}s  cp: ${peer_copy}s"
  echo "$peer_backup $peer_copy" >>"$work/peer-backup.txt"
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
ours_copy=$(field copy_s <"$work/backup.txt" | median)
peak=$(field peak_rss_mb <"$work/backup.txt" | sort -g | tail -n 1)
gbak_backup=$(cut -d' ' -f1 "$work/peer-backup.txt" | median)
cp_copy=$(cut -d' ' -f2 "$work/peer-backup.txt" | median)
ours_restore=$(field service_s <"$work/restore.txt" | median)
gbak_restore=$(median <"$work/peer-restore.txt")
rm -f "$work"/peer-*.txt

echo
printf '%-28s %12s %12s %8s %8s\n' "median of $rounds rounds" "Zelvano3" "peer" "ratio" "target"
printf '%-28s %11ss %11ss %8s %8s\n' "BACKUP service vs gbak -b" "$ours_backup" "$gbak_backup" \
  "$(ratio "$ours_backup" "$gbak_backup")" "<= 1.05"
printf '%-28s %11ss %11ss %8s %8s\n' "database copy vs cp" "$ours_copy" "$cp_copy" \
  "$(ratio "$ours_copy" "$cp_copy")" "<= 1.05"
printf '%-28s %11ss %11ss %8s %8s\n' "RESTORE service vs gbak -c" "$ours_restore" "$gbak_restore" \
  "$(ratio "$ours_restore" "$gbak_restore")" "<= 1.05"
printf '%-28s %10s MB %12s %8s %8s\n' "peak memory during BACKUP" "$peak" "" "" "< 100 MB"
echo "(peak memory: the program's resident high-water mark over the whole BACKUP run)"
