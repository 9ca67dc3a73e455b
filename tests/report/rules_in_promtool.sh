#!/usr/bin/env bash
# The shipped alerting rules, read by Prometheus' own promtool: `promtool check rules`, then
# `promtool test rules` on the series of rules.test.yml. Skipped (status 77) where promtool
# is missing. rules_in_prometheus.py runs them in Prometheus itself, over node_exporter.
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
trap 'rm -rf "$dir"' EXIT
# promtool finds the rules beside the test file, under the name the tests give.
ChangedCopy "$rules" "$dir/trevolo2212-report.rules.yml"
cp "$tests" "$dir/rules.test.yml"

out=$(promtool check rules "$dir/trevolo2212-report.rules.yml" 2>&1) || problems+=("promtool check rules: $out")
if ((${#problems[@]} == 0)); then
  out=$(cd "$dir" && promtool test rules rules.test.yml 2>&1) || problems+=("promtool test rules: $out")
fi

Verdict "the alerting rules pass promtool check rules and promtool test rules"
