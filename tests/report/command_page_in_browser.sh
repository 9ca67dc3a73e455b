#!/usr/bin/env bash
# The page trevolo2212-report writes of three days of generated logs (a file per day, a
# pause, the direction dependence), opened in headless Chromium (open_page.mjs): all six
# charts drawn, no console error, no request leaving the page.
#   command_page_in_browser.sh LOGGEN REPORT NODE OPEN_PAGE
set -euo pipefail
loggen=$1 report=$2 node=$3 open_page=$4
dir=$(mktemp -d /tmp/trevolo-command-page-XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/logs"
"$loggen" --hours 72 --rate 11.18 --a 0.05 --theta0 30 --noise 1 --pause 30:3 \
  --per-day "$dir/logs"
"$report" --latitude 47.38 --html "$dir/report.html" "$dir"/logs/*.log
"$node" "$open_page" "$dir/report.html" --charts 6
