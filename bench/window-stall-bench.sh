#!/usr/bin/env bash
# BACKUP and RESTORE clicked on the real main window (offscreen), on the database that
# bench/backup-restore-bench.sh generates (it is run once for it when the database is missing):
# prints, for each round, how long the operation took and the longest time the window's event
# loop went without handling its timer (target: under 100 ms), and the medians at the end.
# Usage (as root): bench/window-stall-bench.sh [rounds]   (BUILD_DIR selects the build folder)
set -euo pipefail
# shellcheck source=bench-common.sh
. "$(dirname "$0")/bench-common.sh"
work=/var/tmp/zelvano-bench
source_db=$work/fonte.fdb

bench_start window_stall_bench "${1:-3}"
[ -f "$source_db" ] || "$root/bench/backup-restore-bench.sh" 1
bench_firebird

here=$work/janela
rm -rf "$here"
mkdir -p "$here/programa"
chgrp firebird "$here"
chmod 2770 "$here"
database=$here/ZARNEK.FDB
program=$here/programa/
bench_settings "$program" "$ZELVANO_FB_HOST" "$ZELVANO_FB_PORT" "$ZELVANO_FB_USER" "$ZELVANO_FB_PASSWORD" "$database" \
  "$here/BACKUP"

echo "Database: $(du -m "$source_db" | cut -f1) MB"
cp "$source_db" "$database"
chown firebird:firebird "$database"
: >"$here/backup.txt"
: >"$here/restore.txt"
export QT_QPA_PLATFORM=offscreen
for round in $(seq "$rounds"); do
  # BACKUP deletes the database; RESTORE creates it again from the backup BACKUP made.
  "$bench" backup "$program" | tee -a "$here/backup.txt" | sed "s/^/  round $round BACKUP: /"
  "$bench" restore "$program" | tee -a "$here/restore.txt" | sed "s/^/  round $round RESTORE: /"
  chown firebird:firebird "$database"
done

echo
printf '%-34s %10s %22s %10s\n' "median of $rounds rounds" "total" "longest stall (max)" "target"
for op in backup restore; do
  printf '%-34s %9ss %12s ms (%4s) %10s\n' "${op^^} through the window" \
    "$(field total_s <"$here/$op.txt" | median)" "$(field longest_stall_ms <"$here/$op.txt" | median)" \
    "$(field longest_stall_ms <"$here/$op.txt" | sort -g | tail -n 1)" "< 100 ms"
done
rm -rf "$here"
