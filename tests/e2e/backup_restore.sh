#!/usr/bin/env bash
# BACKUP on the Firebird test server, then RESTORE of that backup: each button turns green, and
# the files are where the operator expects them.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_use_server
e2e_start_display
e2e_stage_program
e2e_usual_settings
e2e_create_database "$e2e_database" \
  "create table clientes (id integer, nome varchar(20)); insert into clientes values (1, 'Ana'); insert into clientes values (2, 'Rui');"
e2e_start_program

e2e_press BACKUP
e2e_wait_end BACKUP 1
[ "$e2e_end" = concluída ] || e2e_fail "BACKUP ended: $e2e_end"
e2e_wait_green BACKUP
[ -s "$e2e_backup_file" ] || e2e_fail "no backup file $e2e_backup_file"
[ -s "$e2e_backup_dir/BDZARNEK.FDB" ] || e2e_fail "no copy BDZARNEK.FDB"
[ ! -e "$e2e_database" ] || e2e_fail "the database file is still there after BACKUP"
[ -z "$(e2e_windows '^Zelvano3$')" ] || e2e_fail "a message box is mapped after BACKUP"

e2e_press RESTORE
e2e_wait_end RESTORE 1
[ "$e2e_end" = concluída ] || e2e_fail "RESTORE ended: $e2e_end"
e2e_wait_green RESTORE
[ -z "$(e2e_windows '^Zelvano3$')" ] || e2e_fail "a message box is mapped after RESTORE"
cmp -s /usr/lib/x86_64-linux-gnu/libfbclient.so.2 "$e2e_program/libfbclient.so" ||
  e2e_fail "RESTORE did not put the Firebird 3.0 client beside the program"
rows=$(e2e_isql "$e2e_database" <<<"set list on; select count(*) as linhas from clientes;") ||
  e2e_fail "the restored database does not open"
grep -qE '^LINHAS +2$' <<<"$rows" || e2e_fail "the restored database holds: $rows"
echo "BACKUP and RESTORE ran green on the real server"
