#!/usr/bin/env bash
# The window whose X server goes (SIGTERM to Xvfb: a session that ends, a crashed server)
# ends as its close button ends it: a scale and an offset typed into the window since the
# start, never saved, are in Parameters.txt afterwards, and the status is 0. Once more with
# the Open dialog up when the server goes, once while a log is being read (a named pipe
# that stays silent after its first line), and once with a Parameters.txt that cannot be
# written: then the status is 1 and standard error names the file, since no box can show
# it any more. A real window on an Xvfb of its own per case, real keys and clicks.
#
#   window_ends_with_its_display.sh PROGRAM
#
# Without Xvfb or xdotool the test is skipped (status 77).
set -euo pipefail
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "window_ends_with_its_display: skipped: no $tool" >&2; exit 77; }
done
program="$(realpath "${1:?usage: window_ends_with_its_display.sh PROGRAM}")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

source "$(dirname "$0")/x_test_support.sh"
test_name=window_ends_with_its_display
own_runtime_folder

# One run on a display of its own: start the window in an empty folder (with a folder in
# the parameter file's place for UNWRITABLE), type SCALE and OFFSET into the boxes of
# trace 2; then, by WHILE, nothing, the Open dialog opened, or a log being read; then end
# the X server.
check_display_gone() {
  local scale=$1 offset=$2 while=$3 unwritable=$4
  local label="the X server gone${while:+ $while}${unwritable:+, Parameters.txt unwritable}"
  local run="$work/run-$scale" window wid status server
  mkdir "$run"
  [ -z "$unwritable" ] || mkdir "$run/Parameters.txt"
  start_xvfb "$run"
  start_window "$run" "$label"

  # The scale box of trace 2 (left 200, top 425) and its offset box (left 280, top 424).
  retype 232 437 "$scale"
  retype 312 436 "$offset"
  wide_screen_off "$label"
  if [ -n "$while" ]; then open_dialog "$label"; fi
  if [ "$while" = "while a log is read" ]; then
    # A pipe held open by this test: the window reads its line, then waits for more.
    mkfifo "$run/pipe.log"
    exec 4<>"$run/pipe.log"
    local dialog
    dialog="$(xdotool search --onlyvisible --name '^Open$' | head -n 1)"
    # Mapped is not yet ready: twice on a loaded machine the dialog stayed after the name
    # and Return. So the keys go once the dialog holds the focus, and where it still stays,
    # the name is typed again over what the box holds, as its user would: three times.
    local tries
    for tries in 1 2 3; do
      await sh -c "[ \"\$(xdotool getwindowfocus)\" = '$dialog' ]" || true
      xdotool key ctrl+a
      xdotool type --window "$dialog" "$run/pipe.log"
      # Return as a real key (XTEST) to the dialog, which has the focus: sent to the
      # dialog's window, the key's release would find it gone, and xdotool would report an
      # X error.
      xdotool key Return
      await test -z "$(xdotool search --onlyvisible --name '^Open$')" && break
      echo "$test_name: $label: the dialog stayed after try $tries" >&2
    done
    [ -z "$(xdotool search --onlyvisible --name '^Open$')" ] || fail "$label: the dialog stays"
    # Process (left 704, top 416); the pipe open in the window shows the reading begun.
    xdotool mousemove --sync --window "$wid" 728 427 click 1
    await sh -c "ls -l /proc/$window/fd | grep -q '$run/pipe.log'" ||
      fail "$label: the window does not read the pipe"
    echo "11.01.23 10:00:00.000  261,1401983,-6,182,351841,141,1050173,131,92,12,42" >&4
  fi
  [ -f "$run/Parameters.txt" ] && fail "$label: Parameters.txt written before the end"

  kill -TERM "$server"
  await_end "$label"
  if [ -n "$unwritable" ]; then
    ((status == 1)) || fail "$label: status $status, not 1: $(cat "$run/err")"
    grep -q "^trevolo2212: .*$run/Parameters.txt" "$run/err" ||
      fail "$label: standard error does not name the parameter file: $(cat "$run/err")"
    echo "$label: status 1, and it said: $(grep '^trevolo2212: ' "$run/err")"
    return
  fi
  ((status == 0)) || fail "$label: status $status, not 0: $(cat "$run/err")"
  [ -f "$run/Parameters.txt" ] || fail "$label: no Parameters.txt: $(cat "$run/err")"
  # The file's number formats: trace 2's scale on the first line, its offset on the 11th.
  local first eleventh
  first="$(sed -n 1p "$run/Parameters.txt")"
  eleventh="$(sed -n 11p "$run/Parameters.txt")"
  [ "$first" = " $scale.0000000000000000E+000" ] ||
    fail "$label: the scale of trace 2 in Parameters.txt is '$first', not $scale"
  [ "$eleventh" = "$offset" ] ||
    fail "$label: the offset of trace 2 in Parameters.txt is '$eleventh', not $offset"
  ! grep -q '^trevolo2212: ' "$run/err" || fail "$label: it said: $(cat "$run/err")"
  echo "$label: status 0, Parameters.txt holds the typed scale $scale and offset $offset"
}

# Each case in a subshell of its own, so that one that fails does not hide the others.
failed=0
(check_display_gone 7 25 "" "") || failed=1
(check_display_gone 5 -40 "with the Open dialog up" "") || failed=1
(check_display_gone 4 33 "while a log is read" "") || failed=1
(check_display_gone 3 12 "" unwritable) || failed=1
((failed == 0)) || exit 1
echo "window_ends_with_its_display: every lost display wrote the settings"
