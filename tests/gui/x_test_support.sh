# What the tests of the real window on Xvfb share, sourced by them: a work folder and the
# processes they start (added to `pids`), both gone when the test ends, however it ends;
# and waiting for something to come true.

work="$(mktemp -d)"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to twenty seconds for a command to succeed (a loaded machine can be slow to map,
# place and resize a window).
await() {
  for ((n = 0; n < 200; n++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# ---- for the tests of the window TFrmMain that end it from outside ----

# Says what failed, ends the window of the case being run (`current`, when one is), and
# fails; `test_name` says whose words these are.
fail() {
  echo "$test_name: $*" >&2
  [ -z "${current:-}" ] || kill -KILL "$current" 2>/dev/null || true
  exit 1
}

# A runtime folder of the test's own, so that Qt has nothing to say about a missing one.
own_runtime_folder() {
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
}

client_width() { xwininfo -id "$1" | sed -n 's/.*Width: *\([0-9]*\).*/\1/p'; }

# An Xvfb on a free display number, chosen by the server itself, its files in FOLDER; DISPLAY
# then names it and `server` holds its process. A screen wide enough for the window at its
# place, so that clicks land where the layout puts the controls; no window manager, so the
# window's own coordinates are the client's. No reset when the last client goes (the probe's
# connection, a case that ended): the next client connects right after.
start_xvfb() {
  local folder=$1
  exec 3>"$folder/display"
  Xvfb -displayfd 3 -screen 0 2800x1000x24 -nolisten tcp -noreset >"$folder/xvfb.log" 2>&1 &
  server=$!
  pids+=("$server")
  exec 3>&-
  await test -s "$folder/display" || fail "Xvfb did not start: $(cat "$folder/xvfb.log")"
  export DISPLAY=":$(cat "$folder/display")"
}

# Starts PROGRAM in the empty folder RUN (its home too, its output there), waits for its
# window at 1820 pixels wide; `window` then holds its process (also `current`), `wid` its X
# window. LABEL says which case fails.
start_window() {
  local run=$1 label=$2
  (cd "$run" && HOME="$run" exec "$program") >"$run/out" 2>"$run/err" &
  window=$!
  current=$window
  await xdotool search --onlyvisible --name '^Trevolo_2212: ' ||
    fail "$label: no window: $(cat "$run/err")"
  wid="$(xdotool search --onlyvisible --name '^Trevolo_2212: ' | head -n 1)"
  await test "$(client_width "$wid")" = 1820 || fail "$label: the window is not 1820 wide"
}

# Replaces what the box at X, Y of the window holds by TEXT, with real clicks and keys.
retype() {
  local x=$1 y=$2 text=$3
  xdotool mousemove --sync --window "$wid" "$x" "$y" click --repeat 3 1
  xdotool key --window "$wid" ctrl+a BackSpace
  xdotool type --window "$wid" -- "$text"
}

# WideScreen off: the window's width changing shows that every key before the click has
# been handled.
wide_screen_off() {
  xdotool mousemove --sync --window "$wid" 785 617 click 1
  await test "$(client_width "$wid")" = 1020 || fail "$1: WideScreen off did not narrow it"
}

# Opens the Open dialog (the button at left 704, top 377): a second top-level window.
open_dialog() {
  xdotool mousemove --sync --window "$wid" 728 388 click 1
  await xdotool search --onlyvisible --name '^Open$' || fail "$1: no Open dialog"
}

# Waits up to twenty seconds for the window's process to end; STATUS then holds its status.
await_end() {
  for ((n = 0; n < 200; n++)); do kill -0 "$window" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$window" 2>/dev/null && fail "$1: still running twenty seconds later"
  status=0
  wait "$window" || status=$?
}
