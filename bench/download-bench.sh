#!/usr/bin/env bash
# The download component against `curl -o` and `sync` of the file, side by side, on a 256 MB file
# from a local server (the component flushes the file to the disk before it takes its name, so
# the peer does too); then its peak memory for a 32 MB and a 256 MB file. Targets: median time
# ratio <= 1.10, peak memory beyond the idle size under 30 MB and independent of the file's size.
# Usage: bench/download-bench.sh [rounds]   (BUILD_DIR selects the build folder; default build/)
set -euo pipefail
# shellcheck source=bench-common.sh
. "$(dirname "$0")/bench-common.sh"
bench_start download_bench "${1:-5}"

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/site" "$work/out"
head -c $((256 * 1024 * 1024)) /dev/urandom >"$work/site/256mb.bin"
head -c $((32 * 1024 * 1024)) /dev/urandom >"$work/site/32mb.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
url="http://127.0.0.1:$port"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }

# Both timed the same way, process start included; one warm-up each first (page cache, server).
curl -s --noproxy '*' -o /dev/null "$url/256mb.bin"
"$bench" "$url/256mb.bin" "$work/out" >/dev/null && rm -f "$work/out/bench.bin"

printf '%-6s %12s %12s %8s\n' round "curl+sync(s)" "Download (s)" ratio
ratios=() curls=() ours=()
for round in $(seq "$rounds"); do
  start=$(now)
  curl -s --noproxy '*' -o "$work/out/curl.bin" "$url/256mb.bin" && sync "$work/out/curl.bin"
  curl_s=$(calc "$(now) - $start")
  rm -f "$work/out/curl.bin"

  start=$(now)
  "$bench" "$url/256mb.bin" "$work/out" >/dev/null
  ours_s=$(calc "$(now) - $start")
  cmp -s "$work/out/bench.bin" "$work/site/256mb.bin" || { echo "download differs from the served file" >&2; exit 1; }
  rm -f "$work/out/bench.bin"

  ratio=$(calc "$ours_s / $curl_s")
  curls+=("$curl_s") ours+=("$ours_s") ratios+=("$ratio")
  printf '%-6s %12.3f %12.3f %8.3f\n' "$round" "$curl_s" "$ours_s" "$ratio"
done
printf '%-6s %12.3f %12.3f %8.3f   (target ratio <= 1.10)\n' median \
  "$(printf '%s\n' "${curls[@]}" | median)" "$(printf '%s\n' "${ours[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | median)"

echo
printf '%-8s %10s %10s %14s\n' file "idle (MB)" "peak (MB)" "peak-idle (MB)"
for size in 32mb 256mb; do
  line=$("$bench" "$url/$size.bin" "$work/out")
  rm -f "$work/out/bench.bin"
  idle=$(sed -n 's/.*idle_kib=\([0-9]*\).*/\1/p' <<<"$line")
  peak=$(sed -n 's/.*peak_kib=\([0-9]*\).*/\1/p' <<<"$line")
  printf '%-8s %10.1f %10.1f %14.1f\n' "$size" "$(calc "$idle / 1024")" "$(calc "$peak / 1024")" \
    "$(calc "($peak - $idle) / 1024")"
done
echo "(target: peak-idle under 30 MB, the same for both sizes)"
