#!/usr/bin/env bash
# Makes sure a real Firebird 2.5 SuperServer runs beside Debian's 3.0 server for the tests, and
# tells the tests how to reach it. Usage (as root): firebird25-test-server.sh BUILD_DIR
# The server lives in /opt/firebird25 (its root is compiled in), listens on 127.0.0.1:3051 and
# keeps 2.5's default administrator password. It is unpacked from the image in
# ../shared/firebird25 (ZELVANO_FB25_SHARED moves that folder), or built from the source there
# when the image is missing. Writes BUILD_DIR/firebird25-test-server.env (mode 0600).
set -euo pipefail
# shellcheck source=host.sh
. "$(cd "$(dirname "$0")" && pwd)/host.sh"
root=$(cd "$(dirname "$0")/.." && pwd)

build_dir=${1:?usage: firebird25-test-server.sh BUILD_DIR}
shared=${ZELVANO_FB25_SHARED:-$root/../shared/firebird25}
prefix=/opt/firebird25
image=$shared/firebird-2.5.9-debian12-x86_64.tar.zst
port=3051
password=masterkey

if [ "$(id -u)" -ne 0 ]; then
  echo "firebird25-test-server.sh must run as root (it installs and starts the 2.5 server)." >&2
  exit 1
fi

port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

if [ ! -x "$prefix/bin/fbserver" ]; then
  if [ ! -f "$image" ] && [ -x "$shared/build.sh" ]; then
    echo "No 2.5 server image in $shared: building it from the source there (about 20 min)."
    image=$(mktemp -d)/firebird25.tar.zst
    "$shared/build.sh" "$image"
  fi
  [ -f "$image" ] || {
    echo "No Firebird 2.5 server: neither $image nor its source in $shared (see the README, Tests)." >&2
    exit 1
  }
  tar --zstd -xf "$image" -C "$(dirname "$prefix")"
  host_changed "Firebird 2.5 server unpacked into $prefix"
fi

if ! port_answers; then
  # Lock and temporary folders of its own, never the 3.0 server's. 2.5.9 signals threads that may
  # have ended (pthread_kill in its error path), which Debian 12's glibc answers with a crash once
  # their stacks are reused: a stack cache large enough never reuses them.
  mkdir -p "$prefix/lock" "$prefix/tmp" "$prefix/run"
  (
    cd "$prefix"
    GLIBC_TUNABLES=glibc.pthread.stack_cache_size=0x100000000 \
      FIREBIRD=$prefix FIREBIRD_LOCK=$prefix/lock FIREBIRD_TMP=$prefix/tmp FIREBIRD_MSG=$prefix \
      setsid "$prefix/bin/fbguard" -forever -pidfile "$prefix/run/fbserver.pid" \
      </dev/null >>"$prefix/run/fbguard.out" 2>&1 &
  )
  for _ in $(seq 1 100); do
    port_answers && break
    sleep 0.2
  done
  port_answers || {
    echo "The Firebird 2.5 server did not start listening on port $port:" >&2
    tail -n 20 "$prefix/firebird.log" >&2 2>/dev/null || true
    exit 1
  }
  host_changed "Firebird 2.5 server started (fbguard, as root, port $port)"
fi

if ! ISC_USER=SYSDBA ISC_PASSWORD=$password FIREBIRD=$prefix FIREBIRD_LOCK=$prefix/lock \
  "$prefix/bin/fbsvcmgr" "localhost/$port:service_mgr" info_server_version >/dev/null 2>&1; then
  echo "The Firebird 2.5 server on port $port does not take its default administrator password." >&2
  exit 1
fi

mkdir -p "$build_dir"
(
  umask 077
  printf 'ZELVANO_FB25_HOST=localhost\nZELVANO_FB25_PORT=%s\nZELVANO_FB25_USER=SYSDBA\nZELVANO_FB25_PASSWORD=%s\nZELVANO_FB25_ROOT=%s\n' \
    "$port" "$password" "$prefix" >"$build_dir/firebird25-test-server.env"
)
echo "Firebird 2.5 test server ready on port $port; settings for the tests in $build_dir/firebird25-test-server.env."
