#!/usr/bin/env bash
# RESTORE of a backup file cut in half: the error box is mapped and tells why, the button does
# not turn green, and no database is left at the target.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_use_server
e2e_start_display
e2e_stage_program
e2e_usual_settings
e2e_create_database "$e2e_database" "create table clientes (id integer, nome varchar(80)); commit;
insert into clientes select a.rdb\$type, 'cliente ' || a.rdb\$type_name || b.rdb\$type_name
  from rdb\$types a cross join rdb\$types b rows 3000;"
install -d -g firebird -m 02770 "$e2e_backup_dir"
whole=$e2e_backup_dir/inteiro.fbk
ISC_USER=$e2e_fb_user ISC_PASSWORD=$e2e_fb_password \
  gbak -b -se "$e2e_fb_host/$e2e_fb_port:service_mgr" "$e2e_database" "$whole" >/dev/null ||
  e2e_fail "gbak could not back up the test database"
rm -f "$e2e_database"
head -c $(($(stat -c %s "$whole") / 2)) "$whole" >"$e2e_backup_file"
chgrp firebird "$e2e_backup_file" && chmod 0660 "$e2e_backup_file"
e2e_start_program

e2e_press RESTORE
e2e_wait_end RESTORE 1 90
[[ $e2e_end == erro:* ]] || e2e_fail "RESTORE of a cut backup ended: $e2e_end"
e2e_wait_window '^Zelvano3$' 30 >/dev/null || e2e_fail "no error box was mapped after RESTORE failed"
e2e_read_window zelvano3
grep -qi 'restore' <<<"$e2e_text" || e2e_fail "the error box does not name the reason: $e2e_text"
logged=${e2e_end#erro: }
grep -qF "${logged:0:40}" <<<"$e2e_text" || e2e_fail "the error box says: $e2e_text
but migracao.log: $e2e_end"
e2e_answer zelvano3 OK
e2e_wait_unmapped '^Zelvano3$'
if e2e_is_green RESTORE; then e2e_fail "RESTORE turned green on a cut backup"; fi
[ ! -e "$e2e_database" ] || e2e_fail "a database was left at $e2e_database"
echo "the error box was mapped and named the reason; nothing left at the target"
