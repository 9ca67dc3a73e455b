#!/usr/bin/env bash
# The test: every output of tests/golden/outputs.sh as the goldens hold it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$here/outputs.sh" "$1" "$out"
python3 "$here/check.py" "$out"
