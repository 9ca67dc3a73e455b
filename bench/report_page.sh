#!/usr/bin/env bash
# The station report's page of a year: how large it is (goal: under 5 MB) and how long
# headless Chromium takes from being asked for the page to having drawn every chart (goal:
# under 2 s): first the page trevolo2212-report writes of a year of generated logs (some 22
# million lines, piped from the log generator, hourly intervals), then, for the extreme,
# pages of synthetic reports (tests/report/SyntheticReport.h) of a year of hourly and of
# one-minute intervals: the page sees only the intervals, not the lines behind them.
#   bench/report_page.sh [RUNS]      (uses build/; needs chromium and node)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-3}"
writer="$here/build/tests/report/report_page_sample"
[ -x "$writer" ] || { echo "build report_page_sample first (cmake --build build --target report_page_sample)" >&2; exit 1; }
work="$(mktemp -d /tmp/trevolo-page-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

report="$here/build/src/report/trevolo2212-report"
loggen="$here/build/tools/trevolo2212-loggen"
[ -x "$report" ] || { echo "build trevolo2212-report first" >&2; exit 1; }
page="$work/year-command.html"
start=$(date +%s.%N)
"$report" --latitude 47.38 --html "$page" \
  <("$loggen" --hours 8760 --a 0.05 --theta0 30 --noise 1 --pause 2000:5 --pause 6000:30 \
    --back 4000:3600 --seed 3) >"$work/summary.txt"
end=$(date +%s.%N)
printf 'the command on a year of logs (%s): page of %.2f MB, in %.1f s from the first line\n' \
  "$(sed -n 's/^Lines: *\([0-9]*\).*/\1 lines/p' "$work/summary.txt")" \
  "$(echo "$(stat -c %s "$page") / 1000000" | bc -l)" "$(echo "$end - $start" | bc)"
for ((i = 1; i <= runs; i++)); do
  printf '  run %d: ' "$i"
  node "$here/tests/report/open_page.mjs" "$page" --charts 8 --time
done

for minutes in 60 1; do
  rows=$((365 * 24 * 60 / minutes))
  page="$work/year-$minutes.html"
  start=$(date +%s.%N)
  "$writer" "$page" --rows "$rows" --interval "$minutes"
  end=$(date +%s.%N)
  printf 'a year of %d-minute intervals (%d rows): page of %.2f MB written in %.3f s\n' \
    "$minutes" "$rows" "$(echo "$(stat -c %s "$page") / 1000000" | bc -l)" "$(echo "$end - $start" | bc)"
  for ((i = 1; i <= runs; i++)); do
    printf '  run %d: ' "$i"
    node "$here/tests/report/open_page.mjs" "$page" --charts 8 --time
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
