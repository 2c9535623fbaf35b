#!/usr/bin/env bash
# A key sent to the question with XSendEvent, as `xdotool key --window` sends it, then the next
# BACKUP's question answered with a real key press. xdotool sends the press as a real key event
# (the box has the focus), the box takes it (Enter: "Não") and closes, and the release, the focus
# gone from the box, by XSendEvent: the X server keeps Enter down and repeats it into whatever has
# the focus. The main window's buttons click nothing on it; the next question is mapped, stays,
# and takes the answer given to it.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_start_with_reserved_name

e2e_ask_reserved_name 1
# 300 ms from the press to the release: the box has closed by then. xdotool ends on an X error
# when the box's window is already gone.
xdotool key --delay 300 --window "$e2e_question" Return 2>/dev/null || true
e2e_wait_end BACKUP 1
[ "$e2e_end" = "terminou sem concluir" ] || e2e_fail "BACKUP 1, Enter sent to its question, ended: $e2e_end"
e2e_key_down Return || e2e_fail "the X server does not hold Enter down: the case this test is for did not arise"

e2e_ask_reserved_name 2
e2e_key "$e2e_question" s
e2e_wait_end BACKUP 2
[ "$e2e_end" = concluída ] || e2e_fail "BACKUP 2, answered \"Sim\" with the key S, ended: $e2e_end"
e2e_wait_green BACKUP
[ -s "$e2e_backup_file" ] || e2e_fail "no backup file after \"Sim\""
starts=$(e2e_log | grep -c 'Início da operação BACKUP')
[ "$starts" = 2 ] || e2e_fail "BACKUP started $starts times; it was pressed twice"
echo "Enter held down by XSendEvent's release answered only its own question; the next was mapped and took \"Sim\""
