#!/usr/bin/env bash
# Peak memory of trevolo2212-replay at the window's width and at the widest graph, on one
# generated log long enough to fill 100,000 points (1,100,000 lines at compression 10), and
# with --width all at compression 12 (some 92,000 blocks), both outputs to files.
#   bench/width_memory.sh [BUILD_DIR]     (default build; needs /usr/bin/time)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
replay="$build/src/replay/trevolo2212-replay"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/tools/trevolo2212-loggen" 1100000 7 0 >long.log

# Maximum resident set size and wall time of one run, with the size of the picture.
measure() {
  local name="$1" compression="$2"
  shift 2
  /usr/bin/time -v "$replay" -c "$compression" "$@" --csv rows.csv --png graph.png long.log \
    2>time.txt
  local blocks
  blocks=$(($(wc -l <rows.csv) - 1))
  local kb seconds size
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
  size=$(python3 -c 'import struct,sys; d=open("graph.png","rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))')
  printf '%-22s -c %-3s %6d blocks  picture %-11s peak %6.1f MB  wall %s\n' "$name" \
    "$compression" "$blocks" "$size" "$(echo "$kb / 1024" | bc -l)" "$seconds"
}

echo "log: $(wc -l <long.log) lines"
measure "default (1800 points)" 10
measure "--narrow" 10 --narrow
measure "--width 100000" 10 --width 100000
measure "--width all" 12 --width all
