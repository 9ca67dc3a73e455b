#!/usr/bin/env bash
# The page that `trevolo2212-report --follow --every 1 --html` keeps current, in headless
# Chromium (page_reload.mjs), with no action in the browser: once the page is open, the
# station's log grows, and the page draws the new intervals after its own reload; then a
# range zoomed to stays across a reload; the command, stopped, ends with status 0.
#   follow_in_browser.sh REPORT LOGGEN NODE PAGE_RELOAD [--http]
set -euo pipefail
report=$1 loggen=$2 node=$3 check=$4
shift 4
dir=$(mktemp -d /tmp/trevolo-follow-page-XXXXXX)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir"
# The alarms' state of the followed run stays in the test's folder, not in the home.
export STATE_DIRECTORY=$dir/state
# Nine hours of a station; the first three are there when the command starts.
"$loggen" --hours 9 --rate 11.18 --noise 0.3 >full.log
lines=$(wc -l <full.log)
head -n $((lines / 3)) full.log >station.log
"$report" --follow --every 1 --latitude 47.38 --station hall --html page.html station.log >out.txt 2>err.txt &
pid=$!
for _ in $(seq 600); do
  [[ -s page.html ]] && break
  kill -0 "$pid" 2>/dev/null || { cat err.txt; exit 1; }
  sleep 0.1
done
[[ -s page.html ]] || { echo "no page after 60 s"; exit 1; }
grep -q 'const reloadSeconds = 1;' page.html || { echo "the page does not reload every second"; exit 1; }
"$node" "$check" page.html --more-intervals --ready-file ready --within 120 "$@" &
browser=$!
for _ in $(seq 600); do
  [[ -e ready ]] && break
  kill -0 "$browser" 2>/dev/null || break
  sleep 0.1
done
# The station writes on, as it does: a piece at a time.
tail -n +$((lines / 3 + 1)) full.log | split -l 2000 - piece.
for piece in piece.*; do
  cat "$piece" >>station.log
  sleep 0.2
done
wait "$browser"
"$node" "$check" page.html --keeps-zoom 1 "$@"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || { echo "the command ended with status $status"; cat err.txt; exit 1; }
[[ ! -s err.txt ]] || { echo "the command said:"; cat err.txt; exit 1; }
