#!/usr/bin/env bash
# The test: every output of tests/golden/outputs.sh as the goldens hold it.
set -euo pipefail
# The stamps are read in the zone of the environment: UTC, so that no figure depends on the
# machine's zone.
export TZ=UTC
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$here/outputs.sh" "$1" "$out"
python3 "$here/check.py" "$out"
