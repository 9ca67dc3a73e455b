#!/usr/bin/env bash
# Time from starting the program to its window being on screen, under Xvfb.
#   bench/startup_time.sh [RUNS]     (needs xvfb and xdotool; uses build/trevolo2212)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"
display=":$((70 + RANDOM % 100))"
Xvfb "$display" -screen 0 2000x800x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
work="$(mktemp -d)"
cd "$work"
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s.%N)
  DISPLAY="$display" "$here/build/trevolo2212" >/dev/null 2>&1 &
  pid=$!
  # Asked again and again: xdotool's own --sync waits half a second between looks.
  until DISPLAY="$display" xdotool search --onlyvisible --name 'Trevolo_2212' >/dev/null 2>&1; do :; done
  end=$(date +%s.%N)
  printf 'run %d: window on screen after %.3f s\n' "$i" "$(echo "$end - $start" | bc)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
rm -rf "$work"
