#!/usr/bin/env bash
# The example unit that runs the report as a service, checked by systemd's own parser
# (systemd-analyze verify, as an instance of the template) and found whole in the
# documentation that shows it. Skipped (status 77) where systemd-analyze is missing. Nothing
# is enabled, started or written outside a folder of its own.
#   service_unit.sh UNIT DOC [--change SED --expect-problem REGEX]
set -euo pipefail
unit=$1 doc=$2
shift 2
change='' expect=''
while (($#)); do
  case $1 in
    --change) change=$2; shift 2 ;;
    --expect-problem) expect=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed: the unit is not checked"
  exit 77
fi
dir=$(mktemp -d /tmp/trevolo-unit-XXXXXX)
trap 'rm -rf "$dir"' EXIT
name=$(basename "$unit")
instance="${name%@.service}@station.service"
sed "$change" "$unit" >"$dir/$instance"
if [[ -n $change ]] && cmp -s "$unit" "$dir/$instance"; then
  echo "the change did not apply"
  exit 1
fi

problems=()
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

if [[ -n $expect ]]; then
  for p in "${problems[@]}"; do
    if grep -Eq -- "$expect" <<<"$p"; then
      echo "failed as expected: $p"
      exit 0
    fi
  done
  echo "expected a problem matching $expect, saw: ${problems[*]:-none}"
  exit 1
fi
if ((${#problems[@]})); then
  printf '%s\n' "${problems[@]}"
  exit 1
fi
echo "$name verified as $instance by systemd-analyze, shown whole in $(basename "$doc")"
