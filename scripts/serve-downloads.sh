#!/usr/bin/env bash
# Serves a local folder of signed programs on loopback, so INSTALAR, VERIFICAR and ATUALIZAR can
# be watched end to end without the maker's server.
#
# Usage: scripts/serve-downloads.sh [folder] [port]
#   folder  where the demo key pair and the "programas" folder live (default: a folder under /tmp)
#   port    loopback port to serve on (default 8080)
#
# The first run makes a demo key pair (no password) and sample programs; every run signs each
# file of "programas" again with minisign, so a file put there by hand is served signed too.
# It prints the two lines to put in section [PROGRAMA] of zelvano3.ini, then serves until Ctrl+C.
set -euo pipefail

folder=${1:-${TMPDIR:-/tmp}/zelvano-downloads}
port=${2:-8080}
programs=$folder/programas
key=$folder/demo.key
public=$folder/demo.pub

command -v minisign >/dev/null || { echo "minisign is missing (apt-get install minisign)" >&2; exit 1; }
mkdir -p "$programs"

if [ ! -f "$key" ]; then
  minisign -G -W -p "$public" -s "$key" >/dev/null </dev/null
fi

for name in Firebird3_x64.exe Firebird3_x32.exe Tekmora.exe Update.exe; do
  [ -f "$programs/$name" ] && continue
  # A text file stands in for the program; a few megabytes let the progress bar move.
  {
    echo "Programa de demonstração: $name"
    for _ in $(seq 60000); do echo "Zelvano3 - arquivo de exemplo para o download assinado."; done
  } >"$programs/$name"
done

for file in "$programs"/*; do
  case $file in *.minisig) continue ;; esac
  # The default trusted comment names the file ("file:<name>"), which the program requires.
  minisign -S -s "$key" -m "$file" >/dev/null </dev/null
done

cat <<INI
Put these lines in section [PROGRAMA] of zelvano3.ini (beside the zelvano3 executable):

[PROGRAMA]
URLDOWNLOAD=http://127.0.0.1:$port/programas
CHAVEPUBLICA=$(sed -n 2p "$public")

Serving $folder on http://127.0.0.1:$port/ (Ctrl+C to stop).
INI
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$folder"
