#!/usr/bin/env bash
# CONFIGURAÇÃO: values typed into the dialog and stored with "Gravar" reach migracao.ini (HOST and
# PORTA in upper case, the paths as typed), the configuration view and the button's green caption.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_start_display
e2e_stage_program
e2e_write_migracao ANTIGO 3050 /antigo/ZARNEK.FDB /antigo/BACKUP ZARNEK.FBK
e2e_start_program
if e2e_is_green CONFIGURACAO; then e2e_fail "CONFIGURAÇÃO is green before it ran"; fi

e2e_press CONFIGURACAO
dialog=$(e2e_wait_window '^Configura') || e2e_fail "the configuration dialog was not mapped"
e2e_geometry "$dialog"
# The edits' places in the dialog (x, y of their middle), then what is typed into each.
fields=("172 55 servidor-teste" "172 98 3051" "172 147 /dados/zarnek.fdb"
        "172 192 /dados/backup" "172 240 zarnek.fbk")
for field in "${fields[@]}"; do
  read -r x y value <<<"$field"
  e2e_click_at $((e2e_x + x)) $((e2e_y + y))
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$value"
done
e2e_click_at $((e2e_x + e2e_w / 2)) $((e2e_y + e2e_h - 10 - 21)) # "Gravar", docked to the bottom
e2e_wait_unmapped '^Configura'

expected=$'[MIGRACAO]\r\nHOST=SERVIDOR-TESTE\r\nPORTA=3051\r\nDATABASE=/dados/zarnek.fdb\r\nLOCALBACKUP=/dados/backup\r\nNOMEBACKUP=zarnek.fbk\r'
stored=$(cat "$e2e_program/migracao.ini")
[ "$stored" = "$expected" ] || e2e_fail "migracao.ini holds:
$stored"

e2e_wait_green CONFIGURACAO
# The view on the left: everything in it, copied through the clipboard.
e2e_click_at $((e2e_main_x + 8 + 148)) $((e2e_main_y + 8 + 150))
e2e_copy_text "$e2e_main" ctrl+a ctrl+c
for line in HOST=SERVIDOR-TESTE PORTA=3051 DATABASE=/dados/zarnek.fdb LOCALBACKUP=/dados/backup NOMEBACKUP=zarnek.fbk; do
  grep -qxF "$line" <<<"$e2e_text" || e2e_fail "the configuration view lacks $line; it shows:
$e2e_text"
done
grep -q ANTIGO <<<"$e2e_text" && e2e_fail "the configuration view still shows the old values"
echo "CONFIGURAÇÃO stored and shown the values typed, and turned green"
