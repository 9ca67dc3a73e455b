#!/usr/bin/env bash
# Catch-up of `--follow` over a long log, with and without the --show window: the time from
# start until the CSV holds every row (then SIGTERM), best of RUNS. A window drawn too often
# shows here: a drawing of 100,000 points takes some 0.7 s.
#   bench/show_catchup.sh [LINES] [RUNS]     (uses build/; the window is offscreen)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
lines="${1:-1100000}"
runs="${2:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
replay="$here/build/src/replay/trevolo2212-replay"
"$here/build/tools/trevolo2212-loggen" "$lines" 3 0 >"$work/long.log"
# The rows to wait for: those of a plain replay of the same log.
"$replay" "$work/long.log" -c 10 --csv "$work/all.csv"
rows=$(wc -l <"$work/all.csv")
export QT_QPA_PLATFORM=offscreen

catch_up() {  # prints the seconds until the CSV is whole
  rm -f "$work/out.csv"
  local start end pid
  start=$(date +%s.%N)
  "$replay" "$work/long.log" --follow "$@" -c 10 --csv "$work/out.csv" >/dev/null 2>&1 &
  pid=$!
  until [[ -f "$work/out.csv" && $(wc -l <"$work/out.csv") -ge $rows ]]; do sleep 0.01; done
  end=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$end - $start" | bc
}

printf '%d lines, %d rows, best of %d\n' "$lines" "$rows" "$runs"
for args in "" "--show --width 1800" "--show --width all" "--show --width 100000"; do
  best=""
  for ((i = 1; i <= runs; i++)); do
    t=$(catch_up $args)
    if [[ -z "$best" ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
  done
  printf '%-22s %6.2f s\n' "${args:-without --show}" "$best"
done
