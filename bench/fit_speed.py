#!/usr/bin/env python3
"""The cost of the ellipse fit at every --interval: a plain report (`--latitude 48 --csv F
--json F`) on a month of the pendulum's logs (`trevolo2212-loggen --hours 720 --per-day`,
31 files, about 1.8 million lines), by two builds run in turn (old, new, old, new, ...)
after a warm-up, at --interval 10, 60 and 240. A run is timed by its processor time (user +
system). Prints each interval's medians and the paired ratio new/old (the median over the
pairs): the fit's cost is what new costs over an old build without it (goal: at most 1.05).

  bench/fit_speed.py OLD_REPORT NEW_REPORT LOGGEN [RUNS]     (RUNS default 11)
"""
import glob
import os
import resource
import statistics
import subprocess
import sys
import tempfile

old, new, loggen = sys.argv[1:4]
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 11


def cpu(cmd, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


with tempfile.TemporaryDirectory() as work:
    os.mkdir(os.path.join(work, "month"))
    subprocess.run([loggen, "--hours", "720", "--per-day", os.path.join(work, "month")], check=True)
    logs = sorted(glob.glob(os.path.join(work, "month", "*.log")))
    os.environ["TZ"] = "UTC"
    for interval in (10, 60, 240):
        def command(report):
            return [report, "--station", "bench", "--latitude", "48", "--interval", str(interval),
                    "--csv", "r.csv", "--json", "r.json", *logs]
        cpu(command(old), work), cpu(command(new), work)
        times = {"old": [], "new": []}
        for _ in range(runs):
            times["old"].append(cpu(command(old), work))
            times["new"].append(cpu(command(new), work))
        ratios = [n / o for o, n in zip(times["old"], times["new"])]
        print(f"--interval {interval}: old median {statistics.median(times['old']):.3f} s, "
              f"new {statistics.median(times['new']):.3f} s, paired new/old "
              f"{statistics.median(ratios):.3f}")
