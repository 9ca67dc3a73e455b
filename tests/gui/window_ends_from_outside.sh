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
# A runtime folder of its own, so that Qt has nothing to say about a missing one.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
current=""  # the window of the case being run, ended when the case fails
fail() {
  echo "window_ends_from_outside: $*" >&2
  [ -z "$current" ] || kill -KILL "$current" 2>/dev/null || true
  exit 1
}
client_width() { xwininfo -id "$1" | sed -n 's/.*Width: *\([0-9]*\).*/\1/p'; }

# A screen wide enough for the window at its place, so that clicks land where the layout
# puts the controls; no window manager, so the window's own coordinates are the client's.
# No reset when the last client goes: the next case connects right after one ended.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 2800x1000x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=("$!")
exec 3>&-
await test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

# One run: start the window in an empty folder, type SCALE into the scale box of trace 2,
# maybe open the Open dialog, then end it by HOW (a signal's name, or windowclose).
check_end() {
  local how=$1 scale=$2 dialog=$3 label="$1${3:+ with the Open dialog up}"
  local run="$work/run-$how-$dialog" wid status
  mkdir "$run"
  (cd "$run" && HOME="$run" exec "$program") >"$run/out" 2>"$run/err" &
  local window=$!
  current=$window
  await xdotool search --onlyvisible --name '^Trevolo_2212: ' ||
    fail "$label: no window: $(cat "$run/err")"
  wid="$(xdotool search --onlyvisible --name '^Trevolo_2212: ' | head -n 1)"
  await test "$(client_width "$wid")" = 1820 || fail "$label: the window is not 1820 wide"

  # The scale box of trace 2 (left 200, top 425, 64 x 24): its "1" replaced by SCALE.
  xdotool mousemove --sync --window "$wid" 232 437 click --repeat 3 1
  xdotool key --window "$wid" ctrl+a BackSpace
  xdotool type --window "$wid" "$scale"
  # WideScreen off: the window's width changing shows that every key before the click
  # has been handled.
  xdotool mousemove --sync --window "$wid" 785 617 click 1
  await test "$(client_width "$wid")" = 1020 || fail "$label: WideScreen off did not narrow it"
  if [ -n "$dialog" ]; then
    # Open (left 704, top 377): its file dialog is a second top-level window.
    xdotool mousemove --sync --window "$wid" 728 388 click 1
    await xdotool search --onlyvisible --name '^Open$' || fail "$label: no Open dialog"
  fi
  if [ -n "$pictures" ]; then import -window root "$pictures/before-$how${dialog:+-dialog}.png"; fi
  [ ! -e "$run/Parameters.txt" ] || fail "$label: Parameters.txt written before the end"

  if [ "$how" = windowclose ]; then
    xdotool windowclose "$wid"
  else
    kill "-$how" "$window"
  fi
  for ((n = 0; n < 200; n++)); do kill -0 "$window" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$window" 2>/dev/null && fail "$label: still running twenty seconds later"
  status=0
  wait "$window" || status=$?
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
