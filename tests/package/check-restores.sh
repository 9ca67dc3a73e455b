#!/usr/bin/env bash
# The package check leaves the machine's packages as it found them:
#   1. with another build of the package installed (an older version, with a file of its
#      own), the check passes, and afterwards that build is installed again, at its version
#      and with its files;
#   2. with none installed, none is installed afterwards, and the installed packages are
#      those of before.
# On a machine that has the package, the check runs once over that copy, which must be
# installed again afterwards. It needs root or sudo.
#
#   tests/package/check-restores.sh build-package/NAME.deb [CHECK]
#
# CHECK is the check to hold to this (default scripts/check-package).
set -euo pipefail
cd "$(dirname "$0")/../.."
deb="$(realpath "${1:?usage: tests/package/check-restores.sh build-package/NAME.deb [CHECK]}")"
check="${2:-scripts/check-package}"
package="$(dpkg-deb --field "$deb" Package)"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Without the package's recommendations (qt6-wayland): what the check installs beside the
# package is its dependencies only, which the build has installed already, so removing the
# package leaves the machine's packages as they were.
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600
  -o APT::Install-Recommends=false)
fail() {
  echo "check-restores: $*" >&2
  exit 1
}
# The installed version of the package; empty when it is not installed (dpkg-query fails then).
installed_version() {
  { dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "$package" 2>/dev/null || true; } | sed -n 's/^ii *//p'
}
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' |
    awk '$1 == "ii" { print $2, $3 }' | LC_ALL=C sort
}

# A copy the user installed is not replaced by the test's older build: the check runs over it
# once, and it must be there again afterwards.
user_version="$(installed_version)"
if [ -n "$user_version" ]; then
  echo "== with $package $user_version installed (the machine's own copy)"
  "$check" "$deb" || fail "the check failed with $package $user_version installed"
  [ "$(installed_version)" = "$user_version" ] ||
    fail "after the check $package is '$(installed_version)', not the $user_version installed before"
  echo "check-restores: $package $user_version is installed again (the cases with an older build and with none need a machine without it)"
  exit 0
fi
work="$(mktemp -d)"
cleanup() {
  # Whatever the check left, the test's own older build goes.
  if [ -n "$(installed_version)" ]; then "${apt[@]}" remove -y -qq "$package" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
installed_packages >"$work/packages.before"

# An older build, as a user may have installed it: the same files, an older version, and a
# file that only it has.
older_version="2023.01.09+git1.0000000000"
dpkg-deb -R "$deb" "$work/older"
sed -i "s/^Version: .*/Version: $older_version/" "$work/older/DEBIAN/control"
marker="/usr/share/doc/$package/older-build"
echo "an older build" >"$work/older$marker"
dpkg-deb --root-owner-group -b "$work/older" "$work/older.deb" >/dev/null
"${apt[@]}" install -y -qq "$work/older.deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "cannot install the older build"; }
[ "$(installed_version)" = "$older_version" ] || fail "the older build did not install"

echo "== with $package $older_version installed"
"$check" "$deb" || fail "the check failed with an older build installed"
[ "$(installed_version)" = "$older_version" ] ||
  fail "after the check $package is '$(installed_version)', not the $older_version installed before"
[ -f "$marker" ] || fail "after the check $marker, a file of the older build, is gone"

"${apt[@]}" remove -y -qq "$package" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "cannot remove the older build"; }
echo "== with no $package installed"
"$check" "$deb" || fail "the check failed with nothing installed"
[ -z "$(installed_version)" ] || fail "after the check $package $(installed_version) is installed"
installed_packages | diff "$work/packages.before" - || fail "the installed packages differ from before (above)"
echo "check-restores: an earlier build is installed again, and nothing is left"
