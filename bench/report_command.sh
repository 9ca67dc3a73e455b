#!/usr/bin/env bash
# Whole processes, as users run them: trevolo2212-report --csv against trevolo2212-replay
# --csv (compression 100, as a Process click) on the same generated log of 1,000,000
# lines, each read from a file. Lines per second of each from the processor time of the
# process (user + system, from the shell's `times`), the best of RUNS runs, and the
# report's share of the replay's rate. Goal: at least 80 %.
#
#   bench/report_command.sh [RUNS] [BUILD_DIR]     (default 5, build)
set -euo pipefail
runs="${1:-5}"
build="${2:-build}"
report="$build/src/report/trevolo2212-report"
replay="$build/src/replay/trevolo2212-replay"
for program in "$report" "$replay" "$build/tools/trevolo2212-loggen"; do
  [ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
done
work="$(mktemp -d /tmp/trevolo-report-command-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# 1,000,000 lines at a mean period of 1.403 s.
"$build/tools/trevolo2212-loggen" --hours 392.13 --noise 1 --pause 100:2 --seed 5 >"$work/station.log"
lines=$("$report" "$work/station.log" | sed -n 's/^Lines: *\([0-9]*\).*/\1/p')

# The processor seconds of this shell's children so far (user + system). `times` must run in
# the shell whose children they are, so it writes to a file rather than into a $(...).
children_seconds() {
  times >"$work/times"
  tail -n 1 "$work/times" | awk '{
    total = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); total += p[1] * 60 + p[2] }
    printf "%.3f", total }'
}

best() {  # best RUNS processor time of "$@"
  local best_time="" before after spent
  for ((i = 1; i <= runs; i++)); do
    children_seconds >"$work/before"
    "$@" >/dev/null
    children_seconds >"$work/after"
    before=$(cat "$work/before") after=$(cat "$work/after")
    spent=$(echo "$after - $before" | bc -l)
    if [ -z "$best_time" ] || (($(echo "$spent < $best_time" | bc -l))); then best_time=$spent; fi
  done
  echo "$best_time"
}

replay_time=$(best "$replay" --csv "$work/replay.csv" "$work/station.log")
report_time=$(best "$report" --csv "$work/report.csv" "$work/station.log")
printf 'a log of %d data lines, best of %d runs (processor seconds):\n' "$lines" "$runs"
printf '  trevolo2212-replay --csv: %.3f s, %.0f lines/s\n' "$replay_time" \
  "$(echo "$lines / $replay_time" | bc -l)"
printf '  trevolo2212-report --csv: %.3f s, %.0f lines/s\n' "$report_time" \
  "$(echo "$lines / $report_time" | bc -l)"
printf "  the report's rate: %.0f %% of the replay's (goal: at least 80 %%)\n" \
  "$(echo "100 * $replay_time / $report_time" | bc -l)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
