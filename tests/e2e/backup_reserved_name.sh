#!/usr/bin/env bash
# BACKUP of a database with a column named with a word Firebird 3.0 reserves: the question box is
# mapped; "Não" leaves everything as it was, a second BACKUP answered "Sim" goes on to the end.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_start_with_reserved_name

# Presses BACKUP, waits for the question and checks that it is one.
ask() { # which BACKUP
  e2e_ask_reserved_name "$1"
  grep -q '^Sim ' <<<"$e2e_buttons" && grep -q '^Não ' <<<"$e2e_buttons" ||
    e2e_fail "the box is no question; its buttons: $e2e_buttons"
}

ask 1
e2e_answer zelvano3 Não
e2e_wait_end BACKUP 1
[ "$e2e_end" = "terminou sem concluir" ] || e2e_fail "BACKUP answered \"Não\" ended: $e2e_end"
grep -q 'Operação interrompida pelo operador' "$e2e_program/migracao.log" ||
  e2e_fail "migracao.log does not say the operator stopped BACKUP"
[ -e "$e2e_database" ] || e2e_fail "the database is gone after \"Não\""
[ ! -e "$e2e_backup_file" ] || e2e_fail "a backup file was written after \"Não\""
[ ! -e "$e2e_backup_dir/BDZARNEK.FDB" ] || e2e_fail "the database was copied after \"Não\""
if e2e_is_green BACKUP; then e2e_fail "BACKUP turned green after \"Não\""; fi
online=$(e2e_isql "$e2e_database" <<<"set list on; select mon\$shutdown_mode as modo from mon\$database;") ||
  e2e_fail "the database does not open after \"Não\""
grep -qE '^MODO +0$' <<<"$online" || e2e_fail "the database is not online after \"Não\": $online"

ask 2
e2e_answer zelvano3 Sim
e2e_wait_end BACKUP 2
[ "$e2e_end" = concluída ] || e2e_fail "BACKUP answered \"Sim\" ended: $e2e_end"
e2e_wait_green BACKUP
[ -s "$e2e_backup_file" ] || e2e_fail "no backup file after \"Sim\""
[ ! -e "$e2e_database" ] || e2e_fail "the database file is still there after \"Sim\""
echo "the question was mapped twice; \"Não\" changed nothing, \"Sim\" went on to green"
