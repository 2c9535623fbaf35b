#!/usr/bin/env bash
# Makes sure Debian's Firebird 3.0 server runs for the tests and tells the tests how to reach it.
# Usage (as root): firebird-test-server.sh BUILD_DIR
# Writes BUILD_DIR/firebird-test-server.env (mode 0600): host, port, user and password of the
# administrator account. The password is never printed.
# A password recorded in Debian's SYSDBA.password is used as it is, once a connection with it
# works, and never changed. Only when none is recorded and the server is not running does this
# set one (through the engine, the server stopped) and record it; it says so, as it says when it
# starts the server.
set -euo pipefail
# shellcheck source=host.sh
. "$(cd "$(dirname "$0")" && pwd)/host.sh"

build_dir=${1:?usage: firebird-test-server.sh BUILD_DIR}
conf_dir=/etc/firebird/3.0
password_record=$conf_dir/SYSDBA.password
runtime_dir=/run/firebird3.0
port=3050

if [ "$(id -u)" -ne 0 ]; then
  echo "firebird-test-server.sh must run as root (it starts the server as user firebird)." >&2
  exit 1
fi
for program in /usr/sbin/fbguard isql-fb gbak fbsvcmgr; do
  command -v "$program" >/dev/null || { echo "Missing $program: install firebird3.0-server and firebird3.0-utils." >&2; exit 1; }
done

port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# Debian's password record; the package keeps it in step with the security database.
recorded_password() {
  [ -r "$password_record" ] || return 0
  sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$password_record" | tail -n 1
}

record_password() {
  umask 077
  printf '# Password for firebird SYSDBA user (set by firebird-test-server.sh)\nISC_USER=sysdba\nISC_PASSWORD="%s"\n' \
    "$1" >"$password_record"
}

# Sets SYSDBA's password through the engine itself, while the server is stopped.
set_password_offline() {
  local security_db
  security_db=$(find /var/lib/firebird/3.0/system -name 'security3.fdb' | head -n 1)
  [ -n "$security_db" ] || { echo "No security database under /var/lib/firebird/3.0/system." >&2; exit 1; }
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$1" |
    runuser -u firebird -- isql-fb -q -user SYSDBA "$security_db" >/dev/null
}

password=$(recorded_password)
if [ -z "$password" ]; then
  if port_answers; then
    echo "The server runs but $password_record holds no password; run dpkg-reconfigure firebird3.0." >&2
    exit 1
  fi
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=' | cut -c1-20)
  set_password_offline "$password"
  record_password "$password"
  host_changed "Firebird SYSDBA password set and recorded in $password_record (none was recorded)"
fi

if ! port_answers; then
  # As the service file does: run as firebird, with its runtime folder.
  install -d -o firebird -g firebird -m 0755 "$runtime_dir"
  runuser -u firebird -- /usr/sbin/fbguard -daemon -forever
  for _ in $(seq 1 100); do
    port_answers && break
    sleep 0.2
  done
  port_answers || { echo "The Firebird server did not start listening on port $port." >&2; exit 1; }
  host_changed "Firebird server started (fbguard, as user firebird, port $port)"
fi

# The password goes through the environment, never on a command line.
if ! ISC_USER=SYSDBA ISC_PASSWORD=$password fbsvcmgr "localhost/$port:service_mgr" info_server_version >/dev/null 2>&1; then
  echo "The password in $password_record does not open the server; run dpkg-reconfigure firebird3.0." >&2
  exit 1
fi

mkdir -p "$build_dir"
env_file=$build_dir/firebird-test-server.env
(
  umask 077
  printf 'ZELVANO_FB_HOST=localhost\nZELVANO_FB_PORT=%s\nZELVANO_FB_USER=SYSDBA\nZELVANO_FB_PASSWORD=%s\n' \
    "$port" "$password" >"$env_file"
)
echo "Firebird test server ready on port $port; settings for the tests in $env_file."
