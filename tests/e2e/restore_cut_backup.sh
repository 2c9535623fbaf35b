#!/usr/bin/env bash
# RESTORE of a backup file cut in half: the error box is mapped and tells why, the button does
# not turn green, and no database is left at the target.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_program_on_clients_database
install -d -g firebird -m 02770 "$e2e_backup_dir"
whole=$e2e_backup_dir/inteiro.fbk
ISC_USER=$e2e_fb_user ISC_PASSWORD=$e2e_fb_password \
  gbak -b -se "$e2e_fb_host/$e2e_fb_port:service_mgr" "$e2e_database" "$whole" >/dev/null ||
  e2e_fail "gbak could not back up the test database"
rm -f "$e2e_database"
head -c $(($(stat -c %s "$whole") / 2)) "$whole" >"$e2e_backup_file"
chgrp firebird "$e2e_backup_file" && chmod 0660 "$e2e_backup_file"
e2e_start_program

e2e_restore_refused "a cut backup"
grep -qi 'restore' <<<"$e2e_text" || e2e_fail "the error box does not name the reason: $e2e_text"
logged=${e2e_end#erro: }
grep -qF "${logged:0:40}" <<<"$e2e_text" || e2e_fail "the error box says: $e2e_text
but migracao.log: $e2e_end"
e2e_restore_left_nothing "a cut backup"
echo "the error box was mapped and named the reason; nothing left at the target"
