#!/usr/bin/env bash
# VERIFICAR against a loopback HTTP server whose Tekmora.exe is signed by another key than the one
# in CHAVEPUBLICA: the error box is mapped and names the refusal, nothing is started or kept, and
# the button does not turn green.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_serve_foreign_signature
e2e_start_display
e2e_stage_program "$e2e_url" "$e2e_public_key"
e2e_start_program

e2e_press VERIFICAR
e2e_wait_end VERIFICAR 1
[[ $e2e_end == erro:* ]] || e2e_fail "VERIFICAR of a file signed by another key ended: $e2e_end"
e2e_wait_window '^Zelvano3$' 30 >/dev/null || e2e_fail "no error box was mapped after the download was refused"
e2e_read_window zelvano3
grep -qF 'outra chave' <<<"$e2e_text" || e2e_fail "the error box does not name the refusal: $e2e_text"
[ -z "$(pgrep -P "$e2e_app" || true)" ] || e2e_fail "the program started something: $(pgrep -a -P "$e2e_app")"
e2e_answer zelvano3 OK
e2e_wait_unmapped '^Zelvano3$'
if e2e_is_green VERIFICAR; then e2e_fail "VERIFICAR turned green on a refused download"; fi
for file in Tekmora.exe Tekmora.exe.part Tekmora.exe.minisig; do
  [ ! -e "$e2e_program/$file" ] || e2e_fail "$file was kept after the refusal"
done
echo "the refused download was shown in the error box; nothing started or kept"
