#!/usr/bin/env bash
# The parse limit reads what the report's reader reads: the same lines, markers, stamps and
# field values, on a small generated log with a few lines of the other shapes a station's
# log may hold appended (CR LF, signs, an empty field, a day that does not exist, a short
# line, a marker). No timing here: that is bench/read_pace.py's.
#
#   bench/parse_limit_check.sh LOGGEN PARSE_LIMIT READER_CHECKSUM
set -euo pipefail
loggen="$1" parse_limit="$2" reader_checksum="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/trevolo-parse-limit-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$loggen" 3000 7 >"$work/station.log"
printf '%s\r\n' '12.03.24 10:00:00.125  4,-3,0,200,-70000,255,9,300,95,-12,-359' >>"$work/station.log"
printf '%s\n' '12.03.24 10:00:01.500  4,1234567,,17,0,0,0,0,0,0,0' \
  '30.02.24 10:00:02.000  1,2,3,4,5,6,7,8,9,10,11' \
  '12.03.24 10:00:03.000  65537,1,1,257,1,258,1,259,1,1,1' \
  '12.03.24 10:00:04.000  5,6' \
  '12.03.24 10:00:05.000 * a marker' >>"$work/station.log"
"$loggen" 40 8 >"$work/second.log"

limit="$("$parse_limit" "$work/station.log" "$work/second.log")"
reader="$("$reader_checksum" "$work/station.log" "$work/second.log")"
echo "parse limit: $limit"
echo "reader:      $reader"
# The parse limit adds the fields the reader reads past; the rest of the line must agree.
[ "${limit% unkept *}" = "$reader" ] || { echo "the parse limit reads otherwise than the reader"; exit 1; }
case "$reader" in
  *" lines 0 "* | *" markers 0 "*) echo "no lines or no markers read"; exit 1 ;;
esac
echo "same lines, markers, stamps and values"
