#!/usr/bin/env bash
# The page of a followed station in headless Chromium (page_reload.mjs), on sample pages.
#   reload_in_browser.sh SAMPLE_WRITER NODE PAGE_RELOAD CASE [page_reload options...]
# CASE: keeps-zoom      a page that reloads every 2 s keeps the range zoomed to
#       plain           a page written without a period never reloads; fragments
#       new-intervals   a page renamed over by one with more intervals: drawn after a reload,
#                       with no action in the browser
#       break:SED       a check (by the options) on a page changed by SED, which is to fail
#                       as --expect-problem names
set -euo pipefail
writer=$1 node=$2 check=$3 case=$4
shift 4
dir=$(mktemp -d /tmp/trevolo-reload-XXXXXX)
trap 'rm -rf "$dir"' EXIT
case $case in
  keeps-zoom)
    "$writer" "$dir/page.html" --reload 2
    "$node" "$check" "$dir/page.html" --keeps-zoom 2 "$@" ;;
  plain)
    "$writer" "$dir/page.html"
    "$node" "$check" "$dir/page.html" --no-reload 5 "$@"
    "$node" "$check" "$dir/page.html" --fragments "$@" ;;
  new-intervals)
    "$writer" "$dir/page.html" --rows 24 --reload 1
    "$node" "$check" "$dir/page.html" --more-intervals --ready-file "$dir/ready" --within 30 "$@" &
    browser=$!
    # The page grows only once the browser has it open; the writer writes beside and
    # renames, as the command does.
    for _ in $(seq 600); do
      [[ -e $dir/ready ]] && break
      kill -0 "$browser" 2>/dev/null || break
      sleep 0.1
    done
    "$writer" "$dir/next.html" --rows 36 --reload 1
    mv "$dir/next.html" "$dir/page.html"
    wait "$browser" ;;
  break:*)
    # A page that reloads for the zoom kept across reloads, a plain one for the others,
    # whose steps a reload would cut short.
    if [[ " $* " == *" --keeps-zoom "* ]]; then
      "$writer" "$dir/good.html" --reload 2
    else
      "$writer" "$dir/good.html"
    fi
    sed "${case#break:}" "$dir/good.html" >"$dir/page.html"
    cmp -s "$dir/good.html" "$dir/page.html" && { echo "the change did not apply"; exit 1; }
    "$node" "$check" "$dir/page.html" "$@" ;;
  *) echo "unknown case $case" >&2; exit 2 ;;
esac
