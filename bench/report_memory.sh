#!/usr/bin/env bash
# The station report's peak memory as the recording grows. A year of daily logs from the
# log generator (365 files, 1.7 GB) goes into SCRATCH; of it, a day, a month and the year
# are reported at --interval 10, by the engine alone (bench/report_memory: CSV and JSON to
# nowhere) and by the command (trevolo2212-report --csv --json, the summary included; then
# with --html too). Ten years at hourly intervals (17 GB of lines) are piped from the
# generator instead, so that no disk holds them: the reader reads a pipe as it reads a file.
# Goals: a year at --interval 10 at most 24 MB, ten years hourly at most 32 MB.
#
#   bench/report_memory.sh [BUILD_DIR [SCRATCH]]   (default build, a fresh folder in /tmp)
set -euo pipefail
build="${1:-build}"
scratch="${2:-$(mktemp -d /tmp/report_memory.XXXXXX)}"
made_scratch=$([ -z "${2:-}" ] && echo yes || echo no)
cleanup() { if [ "$made_scratch" = yes ]; then rm -rf "$scratch"; fi; }
trap cleanup EXIT
loggen="$build/tools/trevolo2212-loggen"
report="$build/src/report/trevolo2212-report"
log_options=(--noise 1 --short-axis 1:2:11 --pause 100:2 --seed 11)

mkdir -p "$scratch/logs"
if [ ! -e "$scratch/logs/2023-12-31.log" ]; then
  "$loggen" --hours 8760 "${log_options[@]}" --start 2023-01-01T00:00:00 \
    --per-day "$scratch/logs"
fi
mapfile -t logs < <(ls "$scratch"/logs/*.log)
ten_years() {
  "$loggen" --hours 87600 "${log_options[@]}" --start 2020-01-01T00:00:00
}
# NAME INTERVAL SOURCE: SOURCE "files N" is the first N daily logs, "piped" ten years from
# the generator, a pipe of its own for each run.
measure() {
  local name="$1" interval="$2" source="$3" html
  run() {
    if [ "$source" = piped ]; then
      "$@" <(ten_years)
    else
      "$@" "${logs[@]:0:${source#files }}"
    fi
  }
  printf '%-26s engine: ' "$name"
  run "$build/bench/report_memory" --interval "$interval"
  for html in no yes; do
    local outputs=(--csv "$scratch/out.csv" --json "$scratch/out.json")
    [ "$html" = yes ] && outputs+=(--html "$scratch/out.html")
    printf '%-26s command%s: ' "$name" "$([ "$html" = yes ] && echo ', --html' || true)"
    run "$build/bench/report_memory" --command "$report" --station bench --latitude 48 \
      --length 67 --interval "$interval" "${outputs[@]}"
  done
}
measure "a day, --interval 10" 10 "files 1"
measure "a month, --interval 10" 10 "files 31"
measure "a year, --interval 10" 10 "files 365"
measure "ten years, --interval 60" 60 piped
