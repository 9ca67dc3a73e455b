#!/usr/bin/env bash
# A manual page renders without a word from troff, as lintian renders it in the package
# (80 columns) and on a wide terminal, so a line that cannot be broken is found here
# rather than by the package check at the end of the test command.
#
#   tests/docs/manual_page_warnings.sh PAGE.1
set -euo pipefail
page="${1:?usage: tests/docs/manual_page_warnings.sh PAGE.1}"
status=0
for width in 80 120; do
  warnings="$(MANWIDTH=$width LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    echo "$page at $width columns:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
