#!/usr/bin/env bash
# Paired speed of two builds on a month of a station's logs: the station report
# (`trevolo2212-report --latitude 48 --csv F --json F LOGS`) and the replay's CSV
# (`trevolo2212-replay -c 100 --csv F LOGS`), each run by the old build and the new one in
# turn (old, new, old, new, ...) after a warm-up run of each, so that a machine that slows
# down or speeds up during the run weighs on both alike. A run is timed by the processor
# time of its process (user + system, from wait4). For each command it prints the time of
# every run, the medians, and the paired ratio: the median over the pairs of the old run's
# time over the new run's. Goal: at least 0.97 (the new build at most 3 % slower).
#
#   bench/house_speed.sh OLD [NEW] [RUNS]      (NEW default build, RUNS default 21)
#
# OLD and NEW are each a build folder (holding src/report/trevolo2212-report and
# src/replay/trevolo2212-replay) or a git revision of this checkout, which is built into a
# temporary worktree and build folder as scripts/build builds (RelWithDebInfo), only the
# programs, with $JOBS jobs (default 4). The month is written by the new build's log
# generator (`trevolo2212-loggen --hours 720 --per-day DIR`: the pendulum, a file per day,
# 31 files, about 1.8 million lines) into a temporary folder; everything made here is
# removed at the end. The commands run in that folder, so no Parameters.txt of the caller's
# folder reaches the replay. At the end it says whether both builds wrote the same bytes.
#
#   bench/house_speed.sh 1bc6b46 build         the main of before against this build
set -euo pipefail
# The stamps are read in the zone of the environment: UTC, so that no figure depends on the
# machine's zone.
export TZ=UTC
old_arg="${1:?usage: bench/house_speed.sh OLD [NEW] [RUNS]}"
new_arg="${2:-build}"
runs="${3:-21}"
jobs="${JOBS:-4}"
checkout="$(cd "$(dirname "$0")/.." && pwd)"

work="$(mktemp -d /tmp/trevolo-house-speed-XXXXXX)"
worktrees=()
cleanup() {
  for tree in "${worktrees[@]}"; do git -C "$checkout" worktree remove --force "$tree" || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The build folder of OLD or NEW: the folder itself, or a fresh build of the revision.
build_of() {
  local arg="$1" label="$2" revision
  if [ -d "$arg" ]; then
    (cd "$arg" && pwd)
    return
  fi
  revision="$(git -C "$checkout" rev-parse --verify --quiet "$arg^{commit}")" ||
    { echo "$arg is neither a build folder nor a revision of $checkout" >&2; return 1; }
  git -C "$checkout" worktree add --quiet --detach "$work/$label-source" "$revision" >&2
  worktrees+=("$work/$label-source")
  echo "building $label ($arg, $(git -C "$checkout" log -1 --format=%h "$revision")) ..." >&2
  cmake -S "$work/$label-source" -B "$work/$label-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVOLO_TESTS=OFF >/dev/null
  cmake --build "$work/$label-build" -j "$jobs" \
    --target trevolo2212-report trevolo2212-replay trevolo2212-loggen >/dev/null
  echo "$work/$label-build"
}
# Not in a $(...): the worktree it adds must be known to this shell's cleanup.
build_of "$old_arg" old >"$work/old-path"
build_of "$new_arg" new >"$work/new-path"
old="$(cat "$work/old-path")" new="$(cat "$work/new-path")"
for build in "$old" "$new"; do
  for program in src/report/trevolo2212-report src/replay/trevolo2212-replay; do
    [ -x "$build/$program" ] || { echo "no $build/$program: build it first" >&2; exit 1; }
  done
done
[ -x "$new/tools/trevolo2212-loggen" ] || { echo "no $new/tools/trevolo2212-loggen" >&2; exit 1; }

mkdir "$work/month" "$work/old" "$work/new"
"$new/tools/trevolo2212-loggen" --hours 720 --per-day "$work/month"

cd "$work"
python3 - "$old" "$new" "$runs" <<'EOF'
import filecmp, glob, os, statistics, subprocess, sys

old, new, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
logs = sorted(glob.glob("month/*.log"))
commands = [
    ("trevolo2212-report --latitude 48 --csv F --json F LOGS",
     lambda build, out: [f"{build}/src/report/trevolo2212-report", "--latitude", "48",
                         "--csv", f"{out}/report.csv", "--json", f"{out}/report.json", *logs],
     ["report.csv", "report.json"]),
    ("trevolo2212-replay -c 100 --csv F LOGS",
     lambda build, out: [f"{build}/src/replay/trevolo2212-replay", "-c", "100",
                         "--csv", f"{out}/replay.csv", *logs],
     ["replay.csv"]),
]

def ProcessorSeconds(argv):
    with open("stderr", "w") as errors:
        child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=errors)
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} ended with {os.waitstatus_to_exitcode(status)}: "
                 + open("stderr").read())
    return usage.ru_utime + usage.ru_stime

def Figures(values):
    return " ".join(f"{v:.3f}" for v in values)

lines = sum(1 for log in logs for _ in open(log, "rb"))
print(f"a month of logs: {len(logs)} files, {lines} lines of text; {runs} pairs after a warm-up, "
      "processor seconds (user + system)")
print(f"  old: {old}\n  new: {new}")
for title, argv, outputs in commands:
    ProcessorSeconds(argv(old, "old"))
    ProcessorSeconds(argv(new, "new"))
    times = {"old": [], "new": []}
    for _ in range(runs):
        times["old"].append(ProcessorSeconds(argv(old, "old")))
        times["new"].append(ProcessorSeconds(argv(new, "new")))
    ratios = [a / b for a, b in zip(times["old"], times["new"])]
    paired = statistics.median(ratios)
    print(f"{title}:")
    for side in ("old", "new"):
        print(f"  {side}: {Figures(times[side])}  median {statistics.median(times[side]):.3f} s")
    print(f"  old/new: {' '.join(f'{r:.3f}' for r in ratios)}")
    print(f"  paired ratio old/new {paired:.3f} (goal: at least 0.97): "
          + ("met" if paired >= 0.97 else "missed"))
    same = [name for name in outputs if filecmp.cmp(f"old/{name}", f"new/{name}", shallow=False)]
    print("  outputs: " + ", ".join(f"{name} {'same bytes' if name in same else 'differ'}"
                                   for name in outputs))
EOF
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
