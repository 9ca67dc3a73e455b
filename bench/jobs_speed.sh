#!/usr/bin/env bash
# The commands over a year of daily logs at several --jobs: the report (--csv --json, the
# interval of --interval) and the replay's CSV (compression 100), each as a whole process
# timed by /usr/bin/time: wall seconds, processor seconds (user + system) and the peak of
# its memory, the best of RUNS runs for the times, and whether every --jobs wrote the same
# bytes as --jobs 1. The year is written by the generator (`trevolo2212-loggen --hours 8784
# --per-day DIR`: 366 files, about 1.7 GB) into a temporary folder, unless DIR names a folder
# of logs already made; what is made here is removed at the end.
#
#   bench/jobs_speed.sh [RUNS] [BUILD_DIR] [DIR] [INTERVAL]   (default 3, build, a new year, 60)
set -euo pipefail
export TZ=UTC
runs="${1:-3}"
build="${2:-build}"
given="${3:-}"
interval="${4:-60}"
report="$build/src/report/trevolo2212-report"
replay="$build/src/replay/trevolo2212-replay"
for program in "$report" "$replay" "$build/tools/trevolo2212-loggen"; do
  [ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian's time)" >&2; exit 1; }
work="$(mktemp -d /tmp/trevolo-jobs-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/one"
if [ -n "$given" ]; then
  year="$given"
else
  year="$work/year"
  mkdir "$year"
  "$build/tools/trevolo2212-loggen" --hours 8784 --per-day "$year"
fi
logs=("$year"/*.log)
bytes=$(cat "${logs[@]}" | wc -c)
cat "${logs[@]}" >/dev/null  # into the page cache
echo "${#logs[@]} logs, $bytes bytes; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# One run of "$@": "wall cpu peak_kB" from /usr/bin/time.
timed() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$work/time"
}

measure() {  # NAME OUTPUT_PREFIX JOBS COMMAND...
  local name="$1" out="$2" jobs="$3" best_wall="" best_cpu="" peak=0
  shift 3
  for ((i = 1; i <= runs; i++)); do
    read -r wall cpu kb < <(timed "$@")
    if [ -z "$best_wall" ] || (($(echo "$wall < $best_wall" | bc -l))); then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || (($(echo "$cpu < $best_cpu" | bc -l))); then best_cpu=$cpu; fi
    ((kb > peak)) && peak=$kb
  done
  local same="same bytes as --jobs 1"
  for f in "$work/$out".*; do
    local one="$work/one/$(basename "$f")"
    [ "$jobs" = 1 ] && { cp "$f" "$one"; continue; }
    cmp -s "$f" "$one" || same="DIFFERENT bytes from --jobs 1"
  done
  printf '  %-10s --jobs %-3s wall %6.2f s, processor %6.2f s, peak %6.1f MB; %s\n' \
    "$name" "$jobs" "$best_wall" "$best_cpu" "$(echo "$peak / 1024" | bc -l)" "$same"
}

for jobs in 1 2 4 "$(nproc)"; do
  measure report r "$jobs" "$report" --jobs "$jobs" --latitude 48 --interval "$interval" \
    --csv "$work/r.csv" --json "$work/r.json" "${logs[@]}"
  measure replay p "$jobs" "$replay" --jobs "$jobs" --csv "$work/p.csv" "${logs[@]}"
done
