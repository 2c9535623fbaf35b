#!/usr/bin/env bash
# The migration as the operator does it: BACKUP from the real Firebird 2.5 server beside the 3.0 one
# (HOST=LOCALHOST on the 2.5 server's port), then, the program started again for the new server,
# RESTORE onto Firebird 3.0: both buttons green, every row and its accents on the new server.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_use_server
e2e_use_old_server
e2e_start_display
e2e_stage_program
e2e_usual_settings
# Made by 2.5's own isql, as a 2.5 site has it.
printf "create database 'localhost/%s:%s' default character set WIN1252;
create table clientes (id integer not null primary key, nome varchar(40), rotulo computed by (nome || '!'));
create generator gen_clientes; set generator gen_clientes to 7;
insert into clientes (id, nome) values (1, 'JOÃO DA CONCEIÇÃO');
insert into clientes (id, nome) values (2, 'Ana');
commit;\n" "$e2e_old_port" "$e2e_database" |
  e2e_old_tool isql -q -b -ch UTF8 >/dev/null ||
  e2e_fail "2.5's isql could not create the database"

# Starts the program for one server (HOST=LOCALHOST on its port, its administrator), presses one
# button and waits for it to end complete and turn green.
run_on_server() { # operation, port, user, password, which server, for the failure
  sed -i "s/^USUARIO=.*/USUARIO=$3\r/; s/^SENHA=.*/SENHA=$4\r/" "$e2e_program/zelvano3.ini"
  e2e_write_migracao LOCALHOST "$2" "$e2e_database" "$e2e_backup_dir" ZARNEK.FBK
  e2e_start_program
  e2e_press "$1"
  e2e_wait_end "$1" 1 120
  [ "$e2e_end" = concluída ] || e2e_fail "$1 $5 ended: $e2e_end"
  e2e_wait_green "$1"
}

run_on_server BACKUP "$e2e_old_port" "$e2e_old_user" "$e2e_old_password" "from the 2.5 server"
grep -q 'Servidor Firebird: LI-V2\.5\.9' "$e2e_program/migracao.log" ||
  e2e_fail "BACKUP did not reach the 2.5 server: $(grep 'Servidor Firebird' "$e2e_program/migracao.log")"
grep -q "Rota até o servidor: localhost/$e2e_old_port:service_mgr" "$e2e_program/migracao.log" ||
  e2e_fail "the log does not say the route to the 2.5 server"
[ ! -e "$e2e_database" ] || e2e_fail "the database file is still there after BACKUP"
[ -s "$e2e_backup_dir/BDZARNEK.FDB" ] || e2e_fail "no copy BDZARNEK.FDB"

# As after INSTALAR: the program again, for the new server.
kill -TERM "$e2e_app"
e2e_wait_exit "asked to terminate after BACKUP"
run_on_server RESTORE "$e2e_fb_port" "$e2e_fb_user" "$e2e_fb_password" "onto 3.0"
[ -z "$(e2e_windows '^Zelvano3$')" ] || e2e_fail "a message box is mapped after RESTORE"
rows=$(e2e_isql "$e2e_database" <<<"set list on; select nome, rotulo, gen_id(gen_clientes, 0) as gerador from clientes order by id;") ||
  e2e_fail "the restored database does not open on 3.0"
for expected in 'NOME +JOÃO DA CONCEIÇÃO' 'ROTULO +JOÃO DA CONCEIÇÃO!' 'NOME +Ana' 'GERADOR +7'; do
  grep -qE "^$expected\$" <<<"$rows" || e2e_fail "the restored database lacks $expected: $rows"
done
echo "BACKUP from the 2.5 server and RESTORE onto 3.0 ran green; the rows and accents are there"
