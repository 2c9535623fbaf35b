#!/usr/bin/env bash
# BACKUP through the program, then one byte of the backup file changed (same size): RESTORE runs
# its service while it hashes the file, then refuses it. The error box says the file was altered
# and that what was restored from it was removed; the button does not turn green, and no database
# is left at the target.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_program_on_clients_database
e2e_start_program

e2e_press BACKUP
e2e_wait_end BACKUP 1
[ "$e2e_end" = concluída ] || e2e_fail "BACKUP ended: $e2e_end"
size=$(stat -c %s "$e2e_backup_file")
# The last byte of the file, made another: the service may read it as it likes, the hash differs.
last=$(tail -c 1 "$e2e_backup_file" | od -An -tx1 | tr -d ' \n')
byte='\x5a'
[ "$last" != 5a ] || byte='\x5b'
printf '%b' "$byte" | dd of="$e2e_backup_file" bs=1 seek=$((size - 1)) conv=notrunc status=none
[ "$(stat -c %s "$e2e_backup_file")" = "$size" ] || e2e_fail "the change altered the file's size"

e2e_restore_refused "an altered backup"
grep -qF 'alterado depois do BACKUP' <<<"$e2e_text" || e2e_fail "the error box does not say the file was altered: $e2e_text"
grep -qF 'Nada foi restaurado' <<<"$e2e_text" || e2e_fail "the error box does not say nothing was restored: $e2e_text"
e2e_restore_left_nothing "an altered backup"
echo "the altered backup was refused on screen; nothing left at the target"
