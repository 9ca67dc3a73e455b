#!/usr/bin/env bash
# Writes a sample page and opens it in headless Chromium (open_page.mjs).
#   page_in_browser.sh SAMPLE_WRITER NODE OPEN_PAGE CHARTS [writer options...]
set -euo pipefail
writer=$1 node=$2 open_page=$3 charts=$4
shift 4
dir=$(mktemp -d /tmp/trevolo-page-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$writer" "$dir/report.html" "$@"
"$node" "$open_page" "$dir/report.html" --charts "$charts"
