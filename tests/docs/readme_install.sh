#!/usr/bin/env bash
# The README's install lines, run as its reader would run them: as root on a system without
# sudo, and as a user with sudo. Every program they call is a stand-in in a folder of the
# test's own (scripts/package, id, apt, sudo), which writes down how it was called, so
# nothing is built or installed.
#   readme_install.sh README
set -euo pipefail
readme=$1
dir=$(mktemp -d /tmp/trevolo-readme-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# The code block of "## Install" that makes the package.
python3 - "$readme" >"$dir/install.sh" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
section = text.split("\n## Install\n", 1)[1].split("\n## ", 1)[0]
blocks = [b for b in re.findall(r"```\n(.*?)```", section, re.S) if "scripts/package" in b]
if len(blocks) != 1:
    sys.exit(f"{len(blocks)} install blocks with scripts/package")
print(blocks[0], end="")
PY

mkdir -p "$dir/scripts" "$dir/bin"
stand_in() {  # NAME BODY
  printf '#!/bin/sh\n%s\n' "$2" >"$dir/$1"
  chmod +x "$dir/$1"
}
stand_in scripts/package 'echo /tmp/build-package/trevolo2212_1.0_amd64.deb'
stand_in bin/id '[ "$1" = -u ] && echo "$TEST_UID"'
stand_in bin/apt 'echo "apt $*" >>"$CALLS"'
stand_in bin/sudo 'echo "sudo $*" >>"$CALLS"; exec "$@"'

problems=0
# check UID WITH_SUDO EXPECTED_CALLS: the block run as that user, its calls as expected.
check() {
  local uid=$1 with_sudo=$2 expected=$3
  local calls="$dir/calls-$uid-$with_sudo" status=0
  local bin="$dir/bin-$uid-$with_sudo"
  mkdir -p "$bin"
  cp "$dir/bin/id" "$dir/bin/apt" "$bin/"
  [[ $with_sudo == yes ]] && cp "$dir/bin/sudo" "$bin/"
  : >"$calls"
  # sh finds no program but the stand-ins ([ and echo are its own).
  (cd "$dir" && env -i PATH="$bin" TEST_UID="$uid" CALLS="$calls" /bin/sh install.sh) \
    >"$dir/out" 2>&1 || status=$?
  if ((status != 0)) || [[ $(cat "$calls") != "$expected" ]]; then
    echo "uid $uid, sudo $with_sudo: status $status, called:"
    cat "$calls" "$dir/out"
    problems=1
  fi
}
deb=/tmp/build-package/trevolo2212_1.0_amd64.deb
check 0 no "apt install $deb"
check 1000 yes "sudo apt install $deb
apt install $deb"
if ((problems)); then exit 1; fi
echo "the README's install lines install as root without sudo and as a user through sudo"
