#!/usr/bin/env bash
# The page trevolo2212-report writes of three days of generated logs (a file per day, a
# pause, the direction dependence, an ellipse that turns the plane), opened in headless
# Chromium (open_page.mjs): all eight charts drawn, no console error, no request leaving
# the page.
#   command_page_in_browser.sh LOGGEN REPORT NODE OPEN_PAGE
set -euo pipefail
loggen=$1 report=$2 node=$3 open_page=$4
dir=$(mktemp -d /tmp/trevolo-command-page-XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/logs"
"$loggen" --hours 72 --rate 11.18 --a 0.05 --theta0 30 --noise 1 --pause 30:3 \
  --airy 0.000383 --amplitude 100:20:5.3 --short-axis 4:10:3.1 --per-day "$dir/logs"
"$report" --latitude 47.38 --length 10 --html "$dir/report.html" "$dir"/logs/*.log
"$node" "$open_page" "$dir/report.html" --charts 8
