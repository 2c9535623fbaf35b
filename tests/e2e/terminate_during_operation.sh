#!/usr/bin/env bash
# A request to terminate (SIGTERM, or a hang-up) while RESTORE runs is the close button: the
# program says so, RESTORE runs to its end, then the window closes and the program exits.
source "$(dirname "$0")/../support/e2e/driver.sh"

e2e_use_server
e2e_start_display
e2e_stage_program
e2e_usual_settings
e2e_create_database "$e2e_database" "create table clientes (id integer); insert into clientes values (7);"
install -d -g firebird -m 02770 "$e2e_backup_dir"
ISC_USER=$e2e_fb_user ISC_PASSWORD=$e2e_fb_password \
  gbak -b -se "$e2e_fb_host/$e2e_fb_port:service_mgr" "$e2e_database" "$e2e_backup_file" >/dev/null ||
  e2e_fail "gbak could not back up the test database"
rm -f "$e2e_database"
e2e_start_program

for signal in TERM HUP; do
  e2e_press RESTORE
  e2e_wait_start RESTORE
  kill -"$signal" "$e2e_app"
  e2e_wait_end RESTORE 1 90
  [ "$e2e_end" = concluída ] || e2e_fail "RESTORE after SIG$signal ended: $e2e_end"
  deadline=$(($(e2e_now_ms) + 30000))
  # Ended once it is gone or a zombie (its parent, this script, has not waited for it yet).
  while kill -0 "$e2e_app" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$e2e_app/stat" 2>/dev/null)" != Z ]; do
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "the program did not exit after RESTORE ended (SIG$signal)"
    sleep 0.1
  done
  rows=$(e2e_isql "$e2e_database" <<<"set list on; select count(*) as linhas from clientes;") ||
    e2e_fail "the restored database does not open"
  grep -qE '^LINHAS +1$' <<<"$rows" || e2e_fail "the restored database holds: $rows"
  [ "$signal" = HUP ] && break
  # Again with a hang-up, on a fresh program and target.
  rm -f "$e2e_database" "$e2e_program/migracao.log"
  e2e_start_program
done
echo "SIGTERM and SIGHUP waited for RESTORE to end, then the program exited"
