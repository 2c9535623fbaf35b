#!/usr/bin/env bash
# RESTORE of a 2.5 backup with NULL in a NOT NULL column: the question box names the refused value;
# "Sim" restores every row without the validity conditions, the error box lists the row to mend
# and the button stays grey; once the row is mended, the next RESTORE puts the condition back and
# turns green.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_use_server
e2e_use_old_server
old_server="localhost/$e2e_old_port"
e2e_start_display
e2e_stage_program
e2e_usual_settings
old_database=$e2e_server_dir/velho.fdb
e2e_old_tool isql -q -b <<SQL >/dev/null ||
create database '$old_server:$old_database';
create table clientes (id integer not null primary key);
insert into clientes values (7);
commit;
alter table clientes add codigo integer not null;
commit;
SQL
  e2e_fail "2.5's isql could not create $old_database"
install -d -g firebird -m 02770 "$e2e_backup_dir"
e2e_old_tool gbak -b -se "$old_server:service_mgr" \
  "$old_database" "$e2e_backup_file" >/dev/null || e2e_fail "2.5's gbak could not back up $old_database"
chgrp firebird "$e2e_backup_file" && chmod 0660 "$e2e_backup_file"
e2e_start_program

e2e_press RESTORE
e2e_wait_window '^Zelvano3$' 90 >/dev/null || e2e_fail "no question box was mapped during RESTORE"
e2e_read_window zelvano3
grep -qF 'tabela CLIENTES, coluna CODIGO: NULL em coluna NOT NULL' <<<"$e2e_text" ||
  e2e_fail "the question does not name the refused value: $e2e_text"
grep -q '^Sim ' <<<"$e2e_buttons" || e2e_fail "the box is no question; its buttons: $e2e_buttons"
e2e_answer zelvano3 Sim
e2e_wait_end RESTORE 1 90
[[ $e2e_end == erro:* ]] || e2e_fail "RESTORE without the conditions ended: $e2e_end"
e2e_wait_window '^Zelvano3$' 30 >/dev/null || e2e_fail "no error box was mapped after RESTORE"
e2e_read_window zelvano3
grep -qF 'CLIENTES: NULL em colunas NOT NULL: CODIGO em 1 linha(s): ID = 7' <<<"$e2e_text" ||
  e2e_fail "the error box does not list the row to mend: $e2e_text"
e2e_answer zelvano3 OK
e2e_wait_unmapped '^Zelvano3$'
if e2e_is_green RESTORE; then e2e_fail "RESTORE turned green with a condition left out"; fi
[ -e "$e2e_database" ] || e2e_fail "no database at $e2e_database after the restore without the conditions"

e2e_isql "$e2e_database" <<<'update clientes set codigo = 0 where codigo is null; commit;' >/dev/null ||
  e2e_fail "the row could not be mended on the new database"
e2e_press RESTORE
e2e_wait_end RESTORE 2 90
[ "$e2e_end" = concluída ] || e2e_fail "RESTORE after the row was mended ended: $e2e_end"
e2e_wait_green RESTORE
echo "the question named the value; every row restored, the row to mend listed, green once mended"
