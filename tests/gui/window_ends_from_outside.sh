#!/usr/bin/env bash
# The window ended from outside ends as its close button ends it: SIGTERM (a desktop that
# logs out, kill), SIGHUP, SIGINT, and the window destroyed by another client (xdotool
# windowclose). Each time a scale typed into the window since the start, never saved, is
# in Parameters.txt afterwards, and the status is 0. Once more with the Open dialog up when
# SIGTERM comes. A real window on Xvfb, real keys and clicks, real signals.
#
#   window_ends_from_outside.sh PROGRAM [PICTURE_FOLDER]
#
# With a picture folder, a screenshot of the window with the typed scale goes there
# (ImageMagick's import). Without Xvfb or xdotool the test is skipped (status 77).
set -euo pipefail
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "window_ends_from_outside: skipped: no $tool" >&2; exit 77; }
done
program="$(realpath "${1:?usage: window_ends_from_outside.sh PROGRAM [PICTURE_FOLDER]}")"
pictures="${2:-}"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

source "$(dirname "$0")/x_test_support.sh"
test_name=window_ends_from_outside
own_runtime_folder
start_xvfb "$work"

# One run: start the window in an empty folder, type SCALE into the scale box of trace 2,
# maybe open the Open dialog, then end it by HOW (a signal's name, or windowclose).
check_end() {
  local how=$1 scale=$2 dialog=$3 label="$1${3:+ with the Open dialog up}"
  local run="$work/run-$how-$dialog" window wid status
  mkdir "$run"
  start_window "$run" "$label"

  # The scale box of trace 2 (left 200, top 425, 64 x 24): its "1" replaced by SCALE.
  retype 232 437 "$scale"
  wide_screen_off "$label"
  if [ -n "$dialog" ]; then open_dialog "$label"; fi
  if [ -n "$pictures" ]; then import -window root "$pictures/before-$how${dialog:+-dialog}.png"; fi
  [ ! -e "$run/Parameters.txt" ] || fail "$label: Parameters.txt written before the end"

  if [ "$how" = windowclose ]; then
    xdotool windowclose "$wid"
  else
    kill "-$how" "$window"
  fi
  await_end "$label"
  ((status == 0)) || fail "$label: status $status, not 0: $(cat "$run/err")"
  [ -f "$run/Parameters.txt" ] || fail "$label: no Parameters.txt"
  # The file's number format, for a one-digit scale.
  [ "$(head -n 1 "$run/Parameters.txt")" = " $scale.0000000000000000E+000" ] ||
    fail "$label: the scale of trace 2 in Parameters.txt is '$(head -n 1 "$run/Parameters.txt")', not $scale"
  [ ! -s "$run/err" ] || fail "$label: it said: $(cat "$run/err")"
  echo "$label: status 0, Parameters.txt holds the typed scale $scale"
}

# Each case in a subshell of its own, so that one that fails does not hide the others.
failed=0
(check_end TERM 7 "") || failed=1
(check_end HUP 8 "") || failed=1
(check_end INT 9 "") || failed=1
(check_end windowclose 6 "") || failed=1
(check_end TERM 5 dialog) || failed=1
((failed == 0)) || exit 1
echo "window_ends_from_outside: every end from outside wrote the settings"
