#!/usr/bin/env bash
# The station report's peak memory as the recording grows: a pendulum log of about 1 and
# 10 million lines (1.4 s apart: some 16 and 162 days), piped from the log generator
# into bench/report_memory, so that no disk holds it; then the same through the command
# itself (trevolo2212-report --csv --json, the summary included). Goal: flat, at most 64 MB.
#
#   bench/report_memory.sh [BUILD_DIR]   (default build)
set -euo pipefail
build="${1:-build}"
for hours in 393 3904; do
  printf '%5s hours: ' "$hours"
  "$build/bench/report_memory" <("$build/tools/trevolo2212-loggen" --hours "$hours" --noise 1 \
    --pause 100:2 --seed 11)
  printf '%5s hours, the command: ' "$hours"
  "$build/bench/report_memory" --command "$build/src/report/trevolo2212-report" --latitude 48 \
    --csv /dev/null --json /dev/null <("$build/tools/trevolo2212-loggen" --hours "$hours" \
    --noise 1 --pause 100:2 --seed 11)
done
