#!/usr/bin/env bash
# The page trevolo2212-report writes of the generator's logs, in headless Chromium
# (open_page.mjs): a week with drive outages and a pause, its outages shaded on every time
# chart; and a year of daily logs, whose 366 names leave the charts on the first screen.
# unshaded: the week's check seen to fail on its page with the bands of outages left out.
#   long_page_in_browser.sh LOGGEN REPORT NODE OPEN_PAGE week|unshaded|year
set -euo pipefail
loggen=$1 report=$2 node=$3 open_page=$4 case=$5
dir=$(mktemp -d /tmp/trevolo-long-page-XXXXXX)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/logs"
case $case in
  week | unshaded)
    "$loggen" --hours 168 --a 0.05 --theta0 30 --noise 1 --pause 80:3 --drive-off 40:5 \
      --drive-off 120:8 --airy 0.000383 --amplitude 100:20:5.3 --short-axis 4:10:3.1 \
      --per-day "$dir/logs"
    "$report" --station hall --latitude 47.38 --length 10 --html "$dir/report.html" \
      "$dir"/logs/*.log >/dev/null
    if [ "$case" = unshaded ]; then
      # The same check seen to fail on the page with its outages' bands left undrawn.
      sed -i 's/bands(ctx, area, g, data.driveOff,/(function () {})(ctx, area, g, data.driveOff,/' \
        "$dir/report.html"
      "$node" "$open_page" "$dir/report.html" --bands --expect-problem '^drive outage not shaded'
    else
      "$node" "$open_page" "$dir/report.html" --charts 8 --bands --first-chart-above 900
    fi
    ;;
  year)
    # A line a minute keeps the year quick to write and to read.
    "$loggen" --hours 8784 --period 60000 --start 2024-01-01T00:00:00 --per-day "$dir/logs"
    count=$(ls "$dir/logs" | wc -l)
    [ "$count" -ge 366 ] || { echo "the generator wrote $count daily logs" >&2; exit 1; }
    "$report" --station hall --latitude 47.38 --html "$dir/report.html" "$dir"/logs/*.log >/dev/null
    "$node" "$open_page" "$dir/report.html" --charts 8 --first-chart-above 900
    ;;
  *) echo "long_page_in_browser.sh: no case $case" >&2; exit 2 ;;
esac
