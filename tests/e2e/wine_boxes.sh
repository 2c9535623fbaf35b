#!/usr/bin/env bash
# The packaged zelvano3.exe under Wine, as the technician meets it, on the display and in the Wine
# prefix of scripts/windows-test.sh: BACKUP of a database that may not fit in the free room maps
# one question box, and "Não" leaves the files as they were; a download signed by another key maps
# one error box that names the refusal, and the caption stays uncoloured; zelvano3.exe given a
# command maps one box that points to the console program, and no window. There is no
# accessibility interface under Wine: a Windows message box copies its text on Ctrl+C, read here
# from the clipboard, and is answered with its keys.
# Environment: ZELVANO3 (the unzipped zelvano3-win32 folder), ZELVANO_FAKE_FBCLIENT (the scripted
# client library, staged as fbclient.dll), WINE (Wine's 32-bit loader, in a 64-bit prefix), DISPLAY and WINEPREFIX.
source "$(dirname "$0")/../support/e2e/driver.sh"

windows_path() { echo "Z:${1//\//\\}"; }

# Waits for the one box titled "Zelvano3", checks its text through Ctrl+C and answers with a key.
answer_box() { # text it must hold, key
  local box boxes
  box=$(e2e_wait_window '^Zelvano3$' 60) || e2e_fail "no box was mapped"
  boxes=$(e2e_windows '^Zelvano3$' | wc -l)
  [ "$boxes" -eq 1 ] || e2e_fail "$boxes boxes were mapped, not one"
  e2e_copy_text "$box" ctrl+c
  grep -qF "$1" <<<"$e2e_text" || e2e_fail "the box does not say \"$1\": $e2e_text"
  e2e_key "$box" "$2"
  e2e_wait_unmapped '^Zelvano3$'
}

e2e_serve_foreign_signature
e2e_stage_program "$e2e_url" "$e2e_public_key"
cp "$ZELVANO_FAKE_FBCLIENT" "$e2e_program/fbclient.dll"
# Nothing but the zip's folder on the program's path, so that a DLL missing from the zip shows.
e2e_command=(env -u WINEPATH "$WINE" zelvano3.exe)

# A sparse database as large as the free room: BACKUP needs twice that beside it.
database=$e2e_dir/dados/ZARNEK.FDB
backup_dir=$e2e_dir/BACKUP
mkdir -p "$(dirname "$database")"
truncate -s "$(df --output=avail -B1 "$e2e_dir" | tail -n 1)" "$database"
before=$(stat -c '%s %Y' "$database")
e2e_write_migracao 127.0.0.1 3050 "$(windows_path "$database")" "$(windows_path "$backup_dir")" ZARNEK.FBK
e2e_start_program

e2e_press BACKUP
answer_box 'Pode faltar espaço' alt+n
grep -qF '&Não' <<<"$e2e_text" || e2e_fail "the box is no question: $e2e_text"
e2e_wait_end BACKUP 1
[ "$e2e_end" = "terminou sem concluir" ] || e2e_fail "BACKUP answered \"Não\" ended: $e2e_end"
e2e_log | grep -q 'Operação interrompida pelo operador' || e2e_fail "migracao.log does not say the operator stopped"
[ "$(stat -c '%s %Y' "$database")" = "$before" ] || e2e_fail "the database changed after \"Não\""
leftovers=$(find "$backup_dir" -type f 2>/dev/null)
[ -z "$leftovers" ] || e2e_fail "BACKUP answered \"Não\" left: $leftovers"
if e2e_is_green BACKUP; then e2e_fail "BACKUP turned green after \"Não\""; fi

e2e_press VERIFICAR
answer_box 'outra chave' Return
e2e_wait_end VERIFICAR 1
[[ $e2e_end == erro:* ]] || e2e_fail "VERIFICAR of a file signed by another key ended: $e2e_end"
if e2e_is_green VERIFICAR; then e2e_fail "VERIFICAR turned green on a refused download"; fi
for file in Tekmora.exe Tekmora.exe.part Tekmora.exe.minisig; do
  [ ! -e "$e2e_program/$file" ] || e2e_fail "$file was kept after the refusal"
done
# Given a command, the windowed program opens no window: one box points to the console program,
# and it ends with status 1, as a shortcut with an argument would start it.
(cd "$e2e_program" && exec env -u WINEPATH "$WINE" zelvano3.exe backup >"$e2e_dir/command.out" 2>&1) &
e2e_app=$!
e2e_pids+=("$e2e_app")
answer_box 'Prompt de Comando' Return
[ -z "$(e2e_windows 'FIREBIRD 3\.0$')" ] || e2e_fail "zelvano3.exe given a command opened its window"
for _ in $(seq 300); do kill -0 "$e2e_app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$e2e_app" 2>/dev/null && e2e_fail "zelvano3.exe given a command did not end after its box"
status=0
wait "$e2e_app" || status=$?
[ "$status" -eq 1 ] || e2e_fail "zelvano3.exe given a command ended with status $status, not 1"
echo "under Wine: the question was mapped once and \"Não\" changed nothing; the refusal was mapped once and named;"
echo "a command given to zelvano3.exe mapped one box pointing to the console"
