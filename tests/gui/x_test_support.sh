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
