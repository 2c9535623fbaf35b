#!/usr/bin/env bash
# A request to terminate while the program waits on the operator: with CONFIGURAÇÃO open (a value
# typed, not stored) it leaves the dialog as "Cancelar" does and exits, migracao.ini unchanged;
# with nothing open it says the window closes now, and does.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_start_display
e2e_stage_program
e2e_write_migracao ANTIGO 3050 /antigo/ZARNEK.FDB /antigo/BACKUP ZARNEK.FBK
before=$(cat "$e2e_program/migracao.ini")

e2e_start_program
e2e_press CONFIGURACAO
dialog=$(e2e_wait_window '^Configura') || e2e_fail "the configuration dialog was not mapped"
e2e_geometry "$dialog"
e2e_click_at $((e2e_x + 172)) $((e2e_y + 55))
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "outro-servidor"
kill -TERM "$e2e_app"
e2e_wait_exit "SIGTERM with the configuration dialog open"
[ "$(cat "$e2e_program/migracao.ini")" = "$before" ] || e2e_fail "migracao.ini changed: $(cat "$e2e_program/migracao.ini")"

e2e_start_program
kill -TERM "$e2e_app"
e2e_wait_exit "SIGTERM with nothing open"
grep -qF "a janela fecha agora, ou quando terminar a operação em andamento" "$e2e_dir/zelvano3.out" ||
  e2e_fail "the notice was not written: $(cat "$e2e_dir/zelvano3.out")"
echo "SIGTERM left the open dialog unstored and ended the program, and ended the idle program at once"
