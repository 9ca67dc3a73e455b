#!/usr/bin/env bash
# The shipped alerting rules, read by Prometheus' own tools: `promtool check rules`, then
# `promtool test rules` on the series of rules.test.yml. Where node_exporter is installed, the
# stale-file rule is also run on the very series a real node_exporter gives for a station's
# file (its name and its file label), started here on a free loopback port over a folder of
# this test's own and ended by it. Skipped (status 77) where promtool is missing.
#   rules_in_promtool.sh RULES TESTS [--change SED --expect-problem REGEX]
# With --change, the rules edited by SED must fail the check with a problem matching REGEX.
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/seen_to_fail.sh"
rules=$1 tests=$2
shift 2
ReadSeenToFailOptions "$@"
if ! command -v promtool >/dev/null; then
  echo "promtool is not installed (Debian's prometheus): the alerting rules are not checked"
  exit 77
fi
dir=$(mktemp -d /tmp/trevolo-rules-XXXXXX)
exporter=''
StopExporter() {
  [[ -n $exporter ]] || return 0
  kill "$exporter" 2>/dev/null || true
  wait "$exporter" 2>/dev/null || true
  exporter=''
}
cleanup() {
  StopExporter
  rm -rf "$dir"
}
trap cleanup EXIT
# promtool finds the rules beside the test file, under the name the tests give.
ChangedCopy "$rules" "$dir/trevolo2212-report.rules.yml"
cp "$tests" "$dir/rules.test.yml"

# The series node_exporter gives for the file trevolo-hall.prom of a folder, as one line of
# its /metrics.
ExporterMtimeSeries() {
  mkdir "$dir/textfile"
  printf '# HELP trevolo_catching_up 1 until the logs are caught up with\n# TYPE trevolo_catching_up gauge\ntrevolo_catching_up{station="hall"} 0\n' \
    >"$dir/textfile/trevolo-hall.prom"
  local attempt port
  # Another program may take the port between its choice and the exporter's start: then again.
  for attempt in 1 2 3 4 5; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    prometheus-node-exporter --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
      --collector.textfile --collector.textfile.directory="$dir/textfile" >"$dir/exporter.log" 2>&1 &
    exporter=$!
    local tries
    for tries in $(seq 50); do
      if curl -sf "http://127.0.0.1:$port/metrics" >"$dir/metrics" 2>/dev/null; then
        StopExporter
        grep '^node_textfile_mtime_seconds{' "$dir/metrics" || true
        return 0
      fi
      kill -0 "$exporter" 2>/dev/null || break
      sleep 0.1
    done
    StopExporter
  done
  echo "node_exporter did not answer on a loopback port:" >&2
  cat "$dir/exporter.log" >&2
  return 1
}

out=$(promtool check rules "$dir/trevolo2212-report.rules.yml" 2>&1) || problems+=("promtool check rules: $out")
if ((${#problems[@]} == 0)); then
  out=$(cd "$dir" && promtool test rules rules.test.yml 2>&1) || problems+=("promtool test rules: $out")
fi

series=''
if ((${#problems[@]} == 0)) && ! command -v prometheus-node-exporter >/dev/null; then
  echo "prometheus-node-exporter is not installed: the rules are not tried on its own series"
elif ((${#problems[@]} == 0)); then
  # In this shell, not a subshell of its own, so that the exit's cleanup knows the exporter.
  ExporterMtimeSeries >"$dir/series"
  series=$(<"$dir/series")
  [[ -n $series ]] || problems+=("node_exporter gives no node_textfile_mtime_seconds for trevolo-hall.prom")
fi
if [[ -n $series ]]; then
  # The name and labels exactly as node_exporter wrote them; the value is the test's own, as
  # promtool's clock starts at 0.
  name_and_labels=${series% *}
  with_target=$(sed 's/{/{job="node",instance="museum:9100",/' <<<"$name_and_labels")
  file=$(sed -n 's/.*file="\([^"]*\)".*/\1/p' <<<"$series")
  cat >"$dir/exporter.test.yml" <<EOF
rule_files:
  - trevolo2212-report.rules.yml
evaluation_interval: 15s
tests:
  - interval: 15s
    input_series:
      - series: '$with_target'
        values: "0x100"
    alert_rule_test:
      - eval_time: 20m15s
        alertname: TrevoloMetricsStale
        exp_alerts:
          - exp_labels: {alertname: TrevoloMetricsStale, job: node, instance: "museum:9100", station: hall, file: "$file"}
            exp_annotations:
              summary: "Pendulum station hall: its report has stopped writing"
              description: "The report of station hall last rewrote $file 20m 15s ago, and it is no longer current: the report has stopped, hangs or cannot write the file. Every figure and alarm shown for this station is as old. Check the service (systemctl status trevolo2212-report@hall) and its journal."
EOF
  out=$(cd "$dir" && promtool test rules exporter.test.yml 2>&1) ||
    problems+=("on node_exporter's own series $name_and_labels: $out")
fi

messages=("the alerting rules pass promtool check rules and promtool test rules")
[[ -z $series ]] || messages+=("and the stale-file rule names station hall on the series of node_exporter: $name_and_labels")
Verdict "${messages[@]}"
