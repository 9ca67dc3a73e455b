#!/usr/bin/env bash
# The example unit that runs the report as a service, checked by systemd's own parser
# (systemd-analyze verify, as an instance of the template) and found whole in the
# documentation that shows it. Skipped (status 77) where systemd-analyze is missing. Nothing
# is enabled, started or written outside a folder of its own.
#   service_unit.sh UNIT DOC [--change SED --expect-problem REGEX]
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/seen_to_fail.sh"
unit=$1 doc=$2
shift 2
ReadSeenToFailOptions "$@"
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed: the unit is not checked"
  exit 77
fi
dir=$(mktemp -d /tmp/trevolo-unit-XXXXXX)
trap 'rm -rf "$dir"' EXIT
name=$(basename "$unit")
instance="${name%@.service}@station.service"
ChangedCopy "$unit" "$dir/$instance"

# The manual page it names is checked with the package, where it is installed.
status=0
out=$(systemd-analyze verify --man=no "$dir/$instance" 2>&1) || status=$?
# Messages about other units of this machine are no matter of this one.
mine=$(grep -F -e "$instance" -e "$dir" <<<"$out" || true)
((status == 0)) || problems+=("systemd-analyze verify ended with status $status")
[[ -z $mine ]] || problems+=("systemd-analyze verify: $mine")
# The documentation shows the very unit the package ships.
python3 - "$doc" "$dir/$instance" <<'PY' || problems+=("$doc does not show $name whole")
import sys
doc, unit = (open(p, encoding='utf-8').read() for p in sys.argv[1:])
sys.exit(0 if '```ini\n' + unit + '```\n' in doc else 1)
PY

Verdict "$name verified as $instance by systemd-analyze, shown whole in $(basename "$doc")"
