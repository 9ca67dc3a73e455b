#!/usr/bin/env bash
# The real window on real screens (Xvfb): it opens at (893, 18) where its screen shows all
# of it there, and otherwise moved left, and up, just enough for the screen to show it,
# frame included; the same when WideScreen widens it later. Once without a window manager
# at 1920 x 1080, 1366 x 768 and 2800 x 1000, and under openbox at 1366 x 768 and 1920 x 1080.
#
#   window_on_screen.sh PROGRAM [PICTURE_FOLDER]
#
# With a picture folder, a screenshot of every screen goes there (ImageMagick's import).
set -euo pipefail
program="$(realpath "${1:?usage: window_on_screen.sh PROGRAM [PICTURE_FOLDER]}")"
pictures="${2:-}"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

source "$(dirname "$0")/x_test_support.sh"
fail() {
  echo "window_on_screen: $*" >&2
  exit 1
}

# Whether a window manager has announced itself on the root window.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# The window's frame as "left top width height": the client window's place and size, widened
# by the frame that the window manager announces (_NET_FRAME_EXTENTS: left right top bottom).
frame_of() {
  local info x y w h extents l=0 r=0 t=0 b=0
  info="$(xwininfo -id "$1")"
  x="$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")"
  y="$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")"
  w="$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<<"$info")"
  h="$(sed -n 's/.*Height: *\([0-9]*\).*/\1/p' <<<"$info")"
  extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ')"
  [ -n "$extents" ] && IFS=, read -r l r t b <<<"$extents"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b)) $w $h"
}

# The frame, once it has stayed the same for half a second (a window manager frames and
# places the window after it is mapped).
settled_frame() {
  local last="" now
  for ((n = 0; n < 40; n++)); do
    now="$(frame_of "$1")"
    [ "$now" = "$last" ] && { echo "$now"; return; }
    last="$now"
    sleep 0.25
  done
  echo "$last"
}

# Where a frame at (LEFT, TOP) of WIDTH x HEIGHT belongs on a SCREEN_W x SCREEN_H screen:
# where it is if it fits, else just far enough in, and at the left or top edge if too big.
fitted() {
  local left=$1 top=$2 width=$3 height=$4 sw=$5 sh=$6
  ((left + width > sw)) && left=$((sw - width))
  ((left < 0)) && left=0
  ((top + height > sh)) && top=$((sh - height))
  ((top < 0)) && top=0
  echo "$left $top"
}

check_screen() {
  local sw=$1 sh=$2 wm=$3 label="${1}x${2}${3:+ under $3}"
  local fd_file="$work/display-$sw-$wm" xvfb display wid left top fw fh cw ch want
  exec 3>"$fd_file"
  Xvfb -displayfd 3 -screen 0 "${sw}x${sh}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  exec 3>&-
  await test -s "$fd_file" || fail "$label: Xvfb did not start: $(cat "$work/xvfb.log")"
  display=":$(cat "$fd_file")"
  export DISPLAY="$display"
  if [ -n "$wm" ]; then
    HOME="$work" "$wm" >"$work/wm.log" 2>&1 &
    pids+=("$!")
    await wm_running || fail "$label: $wm did not start: $(cat "$work/wm.log")"
  fi

  rm -rf "$work/run"
  mkdir "$work/run"
  (cd "$work/run" && HOME="$work/run" exec "$program") >"$work/window.log" 2>&1 &
  local window=$!
  pids+=("$window")
  await xdotool search --onlyvisible --name '^Trevolo_2212: ' ||
    fail "$label: no window: $(cat "$work/window.log")"
  wid="$(xdotool search --onlyvisible --name '^Trevolo_2212: ' | head -n 1)"

  read -r left top fw fh cw ch <<<"$(settled_frame "$wid")"
  ((cw == 1820 && ch == 717)) || fail "$label: the window is $cw x $ch, not 1820 x 717"
  want="$(fitted 893 18 "$fw" "$fh" "$sw" "$sh")"
  [ "$left $top" = "$want" ] ||
    fail "$label: the frame ($fw x $fh) starts at $left $top, not at $want"
  echo "$label: ${fw} x ${fh} frame at $left, $top"
  [ -n "$pictures" ] && import -window root "$pictures/window-${sw}x${sh}${wm:+-$wm}.png"

  # WideScreen off: 1020 wide where it was. Then moved to where the narrow window fits at
  # the layout's place or as near it as the screen allows, and WideScreen on: 1820 wide
  # again, and again moved just enough to fit.
  xdotool mousemove --sync --window "$wid" 785 617 click 1
  await test "$(frame_of "$wid" | cut -d' ' -f5)" = 1020 || fail "$label: WideScreen off left it $(frame_of "$wid")"
  read -r left top fw fh cw ch <<<"$(settled_frame "$wid")"
  want="$(fitted 893 18 "$fw" "$fh" "$sw" "$sh")"
  # xdotool places the client window, so under a window manager the frame lands a little
  # off; the widened window is held to wherever the narrow one stands.
  xdotool windowmove --sync "$wid" $want || true
  read -r left top fw fh cw ch <<<"$(settled_frame "$wid")"
  [ -n "$wm" ] || [ "$left $top" = "$want" ] ||
    fail "$label: the narrow window did not go to $want: $left $top"
  local narrow="$left $top"
  xdotool mousemove --sync --window "$wid" 785 617 click 1
  await test "$(frame_of "$wid" | cut -d' ' -f5)" = 1820 || fail "$label: WideScreen on left it $(frame_of "$wid")"
  read -r left top fw fh cw ch <<<"$(settled_frame "$wid")"
  want="$(fitted $narrow "$fw" "$fh" "$sw" "$sh")"
  [ "$left $top" = "$want" ] ||
    fail "$label: widened by WideScreen at $narrow, the frame starts at $left $top, not at $want"
  echo "$label: narrow at $narrow, widened by WideScreen: frame at $left, $top"

  kill "$window"
  wait "$window" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}

check_screen 1920 1080 ""
check_screen 1366 768 ""
check_screen 2800 1000 ""
check_screen 1366 768 openbox
check_screen 1920 1080 openbox
echo "window_on_screen: all screens passed"
