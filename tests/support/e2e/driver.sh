# Drives the real zelvano3 from outside, as an operator would: an X server of its own (Xvfb),
# the program staged with its settings files in a temporary folder, real mouse and key events
# (xdotool, XTest), and what is on screen read back (mapped windows and their titles, a message
# box's text and buttons through the desktop's accessibility interface, text copied to the
# clipboard, pixels of a screenshot), beside migracao.log and the files.
#
# Sourced by the scripts of tests/e2e. Environment: ZELVANO3 (the built program), and either
# ZELVANO_FB_TEST_ENV (the file scripts/firebird-test-server.sh writes) or nothing for tests
# that need no server. Everything started here is ended on exit, and only that.

set -euo pipefail

e2e_dir=$(mktemp -d "${TMPDIR:-/tmp}/zelvano-e2e.XXXXXX")
chmod 0755 "$e2e_dir" # the server's account reaches the databases below it
e2e_pids=()
e2e_groups=() # process groups of their own: a bus and the services it starts
e2e_app=

e2e_cleanup() {
  local i
  # Newest first: the program before the servers it talks to, the display last.
  for ((i = ${#e2e_groups[@]} - 1; i >= 0; i--)); do kill -- "-${e2e_groups[i]}" 2>/dev/null || true; done
  # SIGKILL: the program defers a request to terminate while an operation or its box is open.
  for ((i = ${#e2e_pids[@]} - 1; i >= 0; i--)); do
    kill -KILL "${e2e_pids[i]}" 2>/dev/null || true
    wait "${e2e_pids[i]}" 2>/dev/null || true
  done
  rm -rf "$e2e_dir"
}
trap e2e_cleanup EXIT
trap 'exit 143' TERM # a test stopped from outside (CTest's timeout) still cleans up
trap 'exit 130' INT

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -f "$e2e_dir/programa/migracao.log" ]; then
    echo "--- migracao.log" >&2
    cat "$e2e_dir/programa/migracao.log" >&2
  fi
  [ -f "$e2e_dir/zelvano3.out" ] && { echo "--- program output" >&2; cat "$e2e_dir/zelvano3.out" >&2; }
  if [ -n "$e2e_app" ]; then
    echo "--- windows mapped" >&2
    e2e_mapped_titles >&2 || true
    # The screen as it was, beside the test's output (CTest runs each test in its build folder).
    local picture
    picture=$PWD/$(basename "$0" .sh)-failure.png
    import -window root "$picture" 2>/dev/null && echo "--- the screen: $picture" >&2
  fi
  exit 1
}

e2e_now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# The administrator's credentials and the server's address, from the file the server script
# writes. Without it the test skips, unless the test command set the server up.
# The server file $1 that script $3 writes for the server named $2; the test skips without it,
# unless the test command set the servers up.
e2e_server_file() {
  if [ -z "$1" ] || [ ! -r "$1" ]; then
    [ -n "${ZELVANO_FB_REQUIRED:-}" ] && e2e_fail "no $2 test server file ($1)"
    echo "No $2 test server: run scripts/$3 BUILD_DIR as root first."
    exit 77
  fi
}

e2e_use_server() {
  local file=${ZELVANO_FB_TEST_ENV:-}
  e2e_server_file "$file" Firebird firebird-test-server.sh
  e2e_fb_host=$(sed -n 's/^ZELVANO_FB_HOST=//p' "$file")
  e2e_fb_port=$(sed -n 's/^ZELVANO_FB_PORT=//p' "$file")
  e2e_fb_user=$(sed -n 's/^ZELVANO_FB_USER=//p' "$file")
  e2e_fb_password=$(sed -n 's/^ZELVANO_FB_PASSWORD=//p' "$file")
  # Databases and backups live where the server's account (group firebird) can write.
  e2e_server_dir=$e2e_dir/servidor
  install -d -g firebird -m 02770 "$e2e_server_dir"
}

# The real Firebird 2.5 server beside the 3.0 one, from the file its script writes: sets
# e2e_old_port, e2e_old_user, e2e_old_password and e2e_old_root. Without it the test skips, unless
# the test command set the servers up.
e2e_use_old_server() {
  local file=${ZELVANO_FB25_TEST_ENV:-}
  e2e_server_file "$file" "Firebird 2.5" firebird25-test-server.sh
  e2e_old_port=$(sed -n 's/^ZELVANO_FB25_PORT=//p' "$file")
  e2e_old_user=$(sed -n 's/^ZELVANO_FB25_USER=//p' "$file")
  e2e_old_password=$(sed -n 's/^ZELVANO_FB25_PASSWORD=//p' "$file")
  e2e_old_root=$(sed -n 's/^ZELVANO_FB25_ROOT=//p' "$file")
}

# One of the 2.5 server's own tools (isql, gbak...), its root and the administrator's credentials
# in its environment.
e2e_old_tool() { # tool, arguments...
  local tool=$1
  shift
  FIREBIRD=$e2e_old_root ISC_USER=$e2e_old_user ISC_PASSWORD=$e2e_old_password "$e2e_old_root/bin/$tool" "$@"
}

# Waits, within 30 s, until the started program has ended (gone, or a zombie its parent, this
# script, has not waited for yet).
e2e_wait_exit() { # what the program was doing, for the failure
  local deadline=$(($(e2e_now_ms) + 30000))
  while kill -0 "$e2e_app" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$e2e_app/stat" 2>/dev/null)" != Z ]; do
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "the program did not exit ($1)"
    sleep 0.1
  done
}

# isql-fb as the administrator (credentials in its environment, never on its command line).
e2e_isql() { # database, sql on standard input
  ISC_USER=$e2e_fb_user ISC_PASSWORD=$e2e_fb_password isql-fb -q -b -ch UTF8 "$e2e_fb_host/$e2e_fb_port:$1"
}

e2e_create_database() { # path, sql
  printf "create database '%s' default character set UTF8;\n%s\ncommit;\n" \
    "$e2e_fb_host/$e2e_fb_port:$1" "$2" |
    ISC_USER=$e2e_fb_user ISC_PASSWORD=$e2e_fb_password isql-fb -q -b -ch UTF8 >/dev/null ||
    e2e_fail "isql-fb could not create $1"
}

# The staged program with its usual settings, on a database of 3000 clients at the configured path
# (RESTORE then finds it gone, after a BACKUP or once the caller removes it).
e2e_program_on_clients_database() {
  e2e_use_server
  e2e_start_display
  e2e_stage_program
  e2e_usual_settings
  e2e_create_database "$e2e_database" "create table clientes (id integer, nome varchar(80)); commit;
insert into clientes select a.rdb\$type, 'cliente ' || a.rdb\$type_name || b.rdb\$type_name
  from rdb\$types a cross join rdb\$types b rows 3000;"
}

# Presses RESTORE, which must fail on $1 (said in a failure) with its error box mapped; sets
# e2e_text to what the box says.
e2e_restore_refused() {
  e2e_press RESTORE
  e2e_wait_end RESTORE 1 90
  [[ $e2e_end == erro:* ]] || e2e_fail "RESTORE of $1 ended: $e2e_end"
  e2e_wait_window '^Zelvano3$' 30 >/dev/null || e2e_fail "no error box was mapped after RESTORE failed"
  e2e_read_window zelvano3
}

# Closes RESTORE's error box: the button not green, no database left at the target.
e2e_restore_left_nothing() { # what RESTORE was refused, for the failure
  e2e_answer zelvano3 OK
  e2e_wait_unmapped '^Zelvano3$'
  if e2e_is_green RESTORE; then e2e_fail "RESTORE turned green on $1"; fi
  [ ! -e "$e2e_database" ] || e2e_fail "a database was left at $e2e_database"
}

# Starts a program in the background whose first line of output matching a pattern carries
# what the caller waits for (a display number, a port); sets e2e_reported to that line.
e2e_start_reporting() { # pattern, timeout seconds, command...
  local pattern=$1 timeout=$2 fifo line
  shift 2
  fifo=$(mktemp -u "$e2e_dir/fifo.XXXXXX")
  mkfifo "$fifo"
  "$@" >"$fifo" 2>>"$e2e_dir/servers.log" &
  e2e_pids+=($!)
  exec {report}<"$fifo"
  while IFS= read -r -t "$timeout" -u "$report" line; do
    if [[ $line =~ $pattern ]]; then
      # The rest of its output goes on being read, so the program never blocks on a full pipe.
      cat <&"$report" >>"$e2e_dir/servers.log" &
      e2e_pids+=($!)
      exec {report}<&-
      e2e_reported=$line
      return 0
    fi
  done
  e2e_fail "$1 did not report $pattern within ${timeout}s"
}

# A loopback HTTP server whose programas/Tekmora.exe is signed by another key than the one it
# sets e2e_public_key to; sets e2e_url to its programas folder.
e2e_serve_foreign_signature() {
  local served=$e2e_dir/servidor-http key
  mkdir -p "$served/programas"
  for key in maker other; do
    minisign -G -W -p "$e2e_dir/$key.pub" -s "$e2e_dir/$key.key" >/dev/null </dev/null
  done
  printf 'Programa de teste\n' >"$served/programas/Tekmora.exe"
  minisign -S -s "$e2e_dir/other.key" -m "$served/programas/Tekmora.exe" >/dev/null </dev/null
  e2e_start_reporting ' port [0-9]+ ' 20 python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$served"
  [[ $e2e_reported =~ \ port\ ([0-9]+)\  ]]
  e2e_url=http://127.0.0.1:${BASH_REMATCH[1]}/programas
  e2e_public_key=$(sed -n 2p "$e2e_dir/maker.pub")
}

# An X server on a display no one else uses: Xvfb picks a free one and names it when it is ready.
# Then a session bus of its own, through which the accessibility bus starts when first asked.
e2e_start_display() {
  e2e_start_reporting '^[0-9]+$' 20 Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp
  export DISPLAY=:$e2e_reported
  export XDG_RUNTIME_DIR=$e2e_dir/run
  install -d -m 0700 "$XDG_RUNTIME_DIR"
  e2e_start_reporting '^unix:' 20 setsid dbus-daemon --session --nofork --print-address=1
  e2e_groups+=("${e2e_pids[-2]}") # the bus, before the reader of its output
  export DBUS_SESSION_BUS_ADDRESS=$e2e_reported
}

# The program in a folder of its own with zelvano3.ini (server credentials, the Firebird 3.0
# client RESTORE copies, a download folder) and, when given, migracao.ini.
e2e_stage_program() { # url, public key
  e2e_program=$e2e_dir/programa
  mkdir -p "$e2e_program"
  # The Windows program comes as the folder of its zip.
  if [ -d "$ZELVANO3" ]; then cp -r "$ZELVANO3/." "$e2e_program"; else cp "$ZELVANO3" "$e2e_program/zelvano3"; fi
  (
    umask 077
    printf '[PROGRAMA]\r\nUSUARIO=%s\r\nSENHA=%s\r\nURLDOWNLOAD=%s\r\nCHAVEPUBLICA=%s\r\nFBCLIENT3=%s\r\n' \
      "${e2e_fb_user:-SYSDBA}" "${e2e_fb_password:-}" "${1:-http://127.0.0.1:9/programas}" "${2:-}" \
      /usr/lib/x86_64-linux-gnu/libfbclient.so.2 >"$e2e_program/zelvano3.ini"
  )
}

e2e_write_migracao() { # host, port, database, backup folder, backup file name
  printf '[MIGRACAO]\r\nHOST=%s\r\nPORTA=%s\r\nDATABASE=%s\r\nLOCALBACKUP=%s\r\nNOMEBACKUP=%s\r\n' "$@" \
    >"$e2e_program/migracao.ini"
}

# The usual settings: the test server, a database and a backup folder in the server's folder.
e2e_usual_settings() {
  e2e_database=$e2e_server_dir/ZARNEK.FDB
  e2e_backup_dir=$e2e_server_dir/BACKUP
  e2e_backup_file=$e2e_backup_dir/ZARNEK.FBK
  e2e_write_migracao "$e2e_fb_host" "$e2e_fb_port" "$e2e_database" "$e2e_backup_dir" ZARNEK.FBK
}

# How the staged program starts; the run under Wine sets its own. Qt offers its widgets to the
# accessibility bus only when asked to, or when a desktop says so.
e2e_command=(env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ./zelvano3)

# Starts the staged program from its folder (the configuration view reads the current
# directory's migracao.ini) and waits for its main window.
e2e_start_program() {
  (cd "$e2e_program" && exec "${e2e_command[@]}" >"$e2e_dir/zelvano3.out" 2>&1) &
  e2e_app=$!
  e2e_pids+=("$e2e_app")
  e2e_main=$(e2e_wait_window 'FIREBIRD 3\.0$') || e2e_fail "the main window was not mapped"
  e2e_geometry "$e2e_main"
  e2e_main_x=$e2e_x e2e_main_y=$e2e_y e2e_main_w=$e2e_w e2e_main_h=$e2e_h
}

# The program started with the usual settings on a database with a column named with a word
# Firebird 3.0 reserves (PEDIDO2.ROW), so that BACKUP asks before it goes on.
e2e_start_with_reserved_name() {
  e2e_use_server
  e2e_start_display
  e2e_stage_program
  e2e_usual_settings
  e2e_create_database "$e2e_database" 'create table pedido2 (id integer, "ROW" integer);'
  e2e_start_program
}

# Presses BACKUP and waits for its question, read on screen, to name that column; sets
# e2e_question to the question's window.
e2e_ask_reserved_name() { # which BACKUP, for the failure
  e2e_press BACKUP
  e2e_question=$(e2e_wait_window '^Zelvano3$') || e2e_fail "no question box was mapped during BACKUP $1"
  e2e_read_window zelvano3
  grep -qF 'PEDIDO2.ROW' <<<"$e2e_text" || e2e_fail "BACKUP $1: the question does not name the column: $e2e_text"
}

# Windows of the started program that are mapped and whose title matches, newest last.
e2e_windows() { # title regex
  xdotool search --all --onlyvisible --pid "$e2e_app" --name "$1" 2>/dev/null || true
}

e2e_mapped_titles() {
  local window
  for window in $(xdotool search --all --onlyvisible --pid "$e2e_app" --name '' 2>/dev/null); do
    echo "$window $(xdotool getwindowname "$window")"
  done
}

# Waits, within a deadline, for a window of the program with that title to be mapped; prints its id.
e2e_wait_window() { # title regex, timeout seconds (default 30)
  local deadline=$(($(e2e_now_ms) + ${2:-30} * 1000)) windows
  while :; do
    windows=$(e2e_windows "$1")
    if [ -n "$windows" ]; then
      echo "${windows##*$'\n'}"
      return 0
    fi
    kill -0 "$e2e_app" 2>/dev/null || e2e_fail "the program ended while waiting for a window \"$1\""
    [ "$(e2e_now_ms)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Waits until no window of the program with that title is mapped.
e2e_wait_unmapped() { # title regex, timeout seconds
  local deadline=$(($(e2e_now_ms) + ${2:-10} * 1000))
  while [ -n "$(e2e_windows "$1")" ]; do
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "a window \"$1\" stayed mapped"
    sleep 0.1
  done
}

e2e_geometry() { # window: sets e2e_x e2e_y e2e_w e2e_h (root coordinates)
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  e2e_x=$X e2e_y=$Y e2e_w=$WIDTH e2e_h=$HEIGHT
}

e2e_click_at() { # x, y in root coordinates
  xdotool mousemove --sync "$1" "$2" click 1
}

# The six buttons in the strip at the bottom of the main window: 125 x 73 each, side by side
# from the left, 5 pixels below the top of the 78-pixel strip, inside the window's 8-pixel margin.
e2e_button() { # button name: sets e2e_bx e2e_by, its top left corner
  local index
  case $1 in
    CONFIGURACAO) index=0 ;; BACKUP) index=1 ;; INSTALAR) index=2 ;;
    RESTORE) index=3 ;; VERIFICAR) index=4 ;; ATUALIZAR) index=5 ;;
    *) e2e_fail "no button $1" ;;
  esac
  e2e_bx=$((e2e_main_x + 8 + index * 125))
  e2e_by=$((e2e_main_y + e2e_main_h - 8 - 78 + 5))
}

e2e_press() { # button name
  e2e_button "$1"
  e2e_click_at $((e2e_bx + 62)) $((e2e_by + 36))
}

# Keys go to the window with the keyboard focus; with no window manager, the driver gives it.
e2e_key() { # window, keys...
  xdotool windowfocus --sync "$1"
  shift
  xdotool key --clearmodifiers "$@"
}

# Whether the X server holds a key down, by its keysym's name (Return, s...).
e2e_key_down() { # keysym
  python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XStringToKeysym.restype = ctypes.c_ulong
display = ctypes.c_void_p(x.XOpenDisplay(None))
code = x.XKeysymToKeycode(display, ctypes.c_ulong(x.XStringToKeysym(sys.argv[1].encode())))
keys = (ctypes.c_char * 32)()
x.XQueryKeymap(display, keys)
sys.exit(0 if code and keys.raw[code // 8] >> code % 8 & 1 else 1)
EOF
}

# Presses `keys` in `window` to copy its text, and waits for that text on the clipboard; sets
# e2e_text. What the clipboard held before does not count: Wine keeps a text a program copied after
# the program ends (a test of the configuration dialog pastes one), which a reading made before the
# copy lands would take for it.
e2e_copy_text() { # window keys...
  local before deadline text
  before=$(xclip -o -selection clipboard 2>/dev/null || true)
  e2e_key "$@"
  deadline=$(($(e2e_now_ms) + 5000))
  while :; do
    text=$(xclip -o -selection clipboard 2>/dev/null || true)
    if [ -n "$text" ] && [ "$text" != "$before" ]; then
      e2e_text=$text
      return 0
    fi
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "nothing new reached the clipboard"
    sleep 0.1
  done
}

# What a window of the program shows, through the accessibility interface: sets e2e_text to its
# texts and e2e_buttons to its buttons ("name x y width height"), one a line.
e2e_read_window() { # title (case ignored)
  local deadline=$(($(e2e_now_ms) + 10000)) seen
  until seen=$("$(dirname "${BASH_SOURCE[0]}")/accessible.py" "$e2e_app" "$1" 2>/dev/null) &&
    grep -q '^button' <<<"$seen"; do
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "the accessibility interface shows no window \"$1\""
    sleep 0.2
  done
  e2e_text=$(sed -n 's/^text\t//p' <<<"$seen" | sed 's/\\n/\n/g')
  e2e_buttons=$(sed -n 's/^button\t//p' <<<"$seen" | tr '\t' ' ')
}

# Clicks the middle of a button of a window of the program, found by its name.
e2e_answer() { # window title, button name
  local name x y w h
  e2e_read_window "$1"
  while read -r name x y w h; do
    if [ "$name" = "$2" ]; then
      e2e_click_at $((x + w / 2)) $((y + h / 2))
      return 0
    fi
  done <<<"$e2e_buttons"
  e2e_fail "the window \"$1\" has no button $2; it has: $e2e_buttons"
}

# A screenshot of part of the screen as text: one "x,y: (r,g,b) ..." line per pixel.
e2e_pixels() { # x, y, width, height
  import -window root -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null | tail -n +2
}

# Pixels of a button's caption in the green of a completed operation (0,128,0). The check-mark
# icon left of the caption is green whatever the state: the leftmost green, 24 pixels wide, is left out.
e2e_green_pixels() { # button name
  e2e_button "$1"
  e2e_pixels $((e2e_bx + 2)) $((e2e_by + 2)) 121 69 |
    awk -F'[:(),]+' '$5 >= 100 && $4 <= 60 && $6 <= 60 { x[n++] = $1 }
      END { left = 1000; for (i = 0; i < n; i++) if (x[i] < left) left = x[i]
            for (i = 0; i < n; i++) if (x[i] > left + 26) caption++
            print caption + 0 }'
}

e2e_is_green() { [ "$(e2e_green_pixels "$1")" -ge 5 ]; }

e2e_wait_green() { # button name
  local deadline=$(($(e2e_now_ms) + 5000))
  until e2e_is_green "$1"; do
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "the caption of $1 did not turn green"
    sleep 0.1
  done
}

# migracao.log in UTF-8; on Windows it is written in the ANSI code page, UTF-8 or Windows-1252 here.
e2e_log() {
  local log=$e2e_program/migracao.log
  if iconv -f UTF-8 -t UTF-8 "$log" >/dev/null 2>&1; then cat "$log"; else iconv -f CP1252 -t UTF-8 "$log"; fi
}

e2e_wait_start() { # operation: waits until migracao.log records its start
  local deadline=$(($(e2e_now_ms) + 10000))
  until e2e_log 2>/dev/null | grep "Início da operação $1" >/dev/null; do
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "$1 did not start"
    sleep 0.1
  done
}

# Waits for migracao.log to record the end of the n-th run of an operation; sets e2e_end to how
# it ended (what follows "Fim da operação NAME: ").
e2e_wait_end() { # operation, n, timeout seconds (default 60)
  local deadline=$(($(e2e_now_ms) + ${3:-60} * 1000)) line
  while :; do
    line=$(e2e_log 2>/dev/null | grep -a "Fim da operação $1: " | sed -n "$2p" | tr -d '\r' || true)
    if [ -n "$line" ]; then
      e2e_end=${line#*"Fim da operação $1: "}
      return 0
    fi
    [ "$(e2e_now_ms)" -lt "$deadline" ] || e2e_fail "migracao.log did not record the end of $1 (run $2)"
    kill -0 "$e2e_app" 2>/dev/null || e2e_fail "the program ended while $1 ran"
    sleep 0.1
  done
}
