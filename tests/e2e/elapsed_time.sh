#!/usr/bin/env bash
# While an operation runs, the progress bar shows on screen the time it has taken: two pictures
# of the bar a second or more apart differ, and the bar is not blank. RESTORE pauses 3 s before it
# reaches the server, so a RESTORE without a backup file is enough.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_start_display
e2e_stage_program
e2e_write_migracao localhost 3050 "$e2e_dir/nada/ZARNEK.FDB" "$e2e_dir/nada" ZARNEK.FBK
e2e_start_program

# The bar: at the bottom of the right pane (1-pixel bevel), 23 pixels high, above the button strip.
bar_x=$((e2e_main_x + 8 + 297 + 1))
bar_y=$((e2e_main_y + e2e_main_h - 8 - 78 - 1 - 23))
bar_w=$((e2e_main_w - 8 - 297 - 1 - 8 - 1))
bar() { e2e_pixels "$bar_x" "$bar_y" "$bar_w" 23 | sed 's/ *#.*//'; }
# Text on the bar: dark pixels inside its frame (at 0 % the bar is otherwise one light colour).
text_pixels() {
  awk -F'[:(),]+' -v w="$bar_w" '$1 > 2 && $1 < w - 3 && $2 > 2 && $2 < 20 && $4 + $5 + $6 < 300' <<<"$1" | wc -l
}

e2e_press RESTORE
e2e_wait_start RESTORE
first=$(bar)
taken=$(e2e_now_ms)
if grep -q 'Fim da operação RESTORE' "$e2e_program/migracao.log"; then
  e2e_fail "RESTORE ended before the first picture of the bar; it could not be taken while RESTORE ran"
fi
# The second picture may come after the end: the bar keeps the time it showed last.
until [ $(($(e2e_now_ms) - taken)) -ge 1200 ]; do sleep 0.1; done
second=$(bar)
[ "$(text_pixels "$first")" -gt 10 ] || e2e_fail "the progress bar shows no text while RESTORE runs"
[ "$(text_pixels "$second")" -gt 10 ] || e2e_fail "the progress bar shows no text a second later"
[ "$first" != "$second" ] || e2e_fail "the progress bar shows the same picture 1.2 s apart: no running time on screen"
echo "the progress bar showed the running time"
