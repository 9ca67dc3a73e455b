#!/usr/bin/env bash
# Writes every output of the commands and of the window for a fixed set of inputs into
# OUT: the example logs, a generated lively recording, a generated week of a known truth
# (a file per day, a pause, a clock set back, the drive off), the week in another stamp
# format with a byte-order mark, and what the window shows and writes for the examples.
# tests/golden/check.py holds them to tests/golden/expected.
#
#   tests/golden/outputs.sh BUILD_DIR OUT
set -euo pipefail
# The stamps are read in the zone of the environment: UTC, so that no figure depends on the
# machine's zone.
export TZ=UTC
build="$(cd "$1" && pwd)"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
examples="$here/../../examples"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

loggen="$build/tools/trevolo2212-loggen"
replay="$build/src/replay/trevolo2212-replay"
report="$build/src/report/trevolo2212-report"

# Runs a command in the work folder, its standard output, standard error and exit status
# kept as outputs of the case.
run() {
  local name="$1"
  shift
  local status=0
  (cd "$work" && "$@") >"$out/$name.stdout" 2>"$out/$name.stderr" || status=$?
  echo "$status" >"$out/$name.status"
}

cp "$examples/morning.log" "$examples/late-morning.log" "$examples/Parameters.txt" "$work/"

# The inputs made by the generator are outputs too: the tests' logs of a known truth.
"$loggen" 3000 7 22 >"$work/lively.log"
mkdir "$work/week"
"$loggen" --hours 168 --rate 11.07 --a 0.05 --theta0 30 --noise 1 --pause 50:3 \
  --drive-off 100:2 --back 120:3600 --per-day "$work/week" --truth "$work/truth.txt"
cp "$work/lively.log" "$out/loggen-lively.log"
cp "$work/truth.txt" "$out/loggen-week-truth.txt"
cat "$work"/week/*.log >"$out/loggen-week.log"
week=()
for f in "$work"/week/*.log; do week+=("week/$(basename "$f")"); done
# The week's first two days as another station writes them: ISO dates, a tab, a
# byte-order mark before the first line.
for day in 2023-01-11 2023-01-12; do
  {
    printf '\xEF\xBB\xBF'
    sed -E 's/^(..)\.(..)\.(..) (..:..:..\....)  /20\3-\2-\1T\4\t/' "$work/week/$day.log"
  } >"$work/iso-$day.log"
done

# The replay.
run replay-examples "$replay" -c 5 -p Parameters.txt --csv "$out/replay-examples.csv" \
  --png "$out/replay-examples.png" morning.log late-morning.log
run replay-narrow "$replay" -c 20 --narrow --hide 3,7 -p Parameters.txt morning.log \
  late-morning.log
run replay-lively "$replay" -c 1 --width all --csv "$out/replay-lively.csv" \
  --png "$out/replay-lively.png" lively.log missing.log
run replay-week "$replay" -c 100 --csv "$out/replay-week.csv" --png "$out/replay-week.png" \
  "${week[@]}"

# The report, its station named: a name taken from the work folder would change every run.
report_case() {
  local name="$1"
  shift
  run "$name" "$report" --station hall --csv "$out/$name.csv" --json "$out/$name.json" \
    --html "$out/$name.html" --metrics "$out/$name.prom" "$@"
}
report_case report-examples morning.log late-morning.log
report_case report-lively --latitude 47.38 lively.log
report_case report-week --latitude 47.38 --length 20 --interval 10 "${week[@]}"
report_case report-week-hourly --latitude -47.38 --interval 60 "${week[@]}"
report_case report-iso --latitude 47.38 --time-format '%Y-%m-%dT%H:%M:%S.%f' \
  iso-2023-01-11.log iso-2023-01-12.log
run report-stdin-json "$report" --json - - <"$work/lively.log"

# The window, when it is built.
if [ -x "$build/tests/golden/golden_window" ]; then
  TREVOLO_GOLDEN_OUT="$out" QT_QPA_PLATFORM=offscreen \
    "$build/tests/golden/golden_window" --gtest_brief=1 >/dev/null
fi
