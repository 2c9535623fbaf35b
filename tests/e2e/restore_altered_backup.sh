#!/usr/bin/env bash
# BACKUP through the program, then one byte of the backup file changed (same size): RESTORE runs
# its service while it hashes the file, then refuses it. The error box says the file was altered
# and that what was restored from it was removed; the button does not turn green, and no database
# is left at the target.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_use_server
e2e_start_display
e2e_stage_program
e2e_usual_settings
e2e_create_database "$e2e_database" "create table clientes (id integer, nome varchar(80)); commit;
insert into clientes select a.rdb\$type, 'cliente ' || a.rdb\$type_name || b.rdb\$type_name
  from rdb\$types a cross join rdb\$types b rows 3000;"
e2e_start_program

e2e_press BACKUP
e2e_wait_end BACKUP 1
[ "$e2e_end" = concluída ] || e2e_fail "BACKUP ended: $e2e_end"
size=$(stat -c %s "$e2e_backup_file")
# The last byte of the file: the service may read it as it likes, the hash does not match.
printf '\x5a' | dd of="$e2e_backup_file" bs=1 seek=$((size - 1)) conv=notrunc status=none
[ "$(stat -c %s "$e2e_backup_file")" = "$size" ] || e2e_fail "the change altered the file's size"

e2e_press RESTORE
e2e_wait_end RESTORE 1 90
[[ $e2e_end == erro:* ]] || e2e_fail "RESTORE of an altered backup ended: $e2e_end"
e2e_wait_window '^Zelvano3$' 30 >/dev/null || e2e_fail "no error box was mapped after RESTORE failed"
e2e_read_window zelvano3
grep -qF 'alterado depois do BACKUP' <<<"$e2e_text" || e2e_fail "the error box does not say the file was altered: $e2e_text"
grep -qF 'Nada foi restaurado' <<<"$e2e_text" || e2e_fail "the error box does not say nothing was restored: $e2e_text"
e2e_answer zelvano3 OK
e2e_wait_unmapped '^Zelvano3$'
if e2e_is_green RESTORE; then e2e_fail "RESTORE turned green on an altered backup"; fi
[ ! -e "$e2e_database" ] || e2e_fail "a database was left at $e2e_database"
echo "the altered backup was refused on screen; nothing left at the target"
