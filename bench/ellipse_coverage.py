#!/usr/bin/env python3
"""The ellipse's corrected rate over seeds of small-ellipse logs, for a build of the report:
median slope ratio (fitted / Airy's), how often the corrected rate's 95 % interval holds the
truth (with and without --length), and the median width of that interval over the raw
rate's, by record length, reader noise and --interval. The logs are those of
tests/report/EllipseCoverageTest.cpp (seeds 1 to 20, lengths 10 to 28 m, latitude 48), written
by the log generator given; run it with an old and a new report to compare engines.

  bench/ellipse_coverage.py REPORT LOGGEN [SEEDS]       (SEEDS default 20; 3 processes)
"""
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

REPORT, LOGGEN = sys.argv[1], sys.argv[2]
SEEDS = int(sys.argv[3]) if len(sys.argv) > 3 else 20
LAT = 48.0
FOUCAULT = 15.0411 * math.sin(math.radians(LAT))
# An engine from before --station names its station after the log's folder all the same.
NAMED = "--station" in subprocess.run([REPORT, "--help"], capture_output=True, text=True).stdout


def theory(metres):
    return 3 / 8 * math.sqrt(9.80665 / metres) / metres**2 * 0.5e-6 * 180 / math.pi * 3600


def spread(seed, step):
    x = seed * step
    return x - math.floor(x)


def options(hours, noise, seed):
    length = [10, 14, 20, 28][seed % 4]
    mean = 0.6 + 0.8 * spread(seed, 0.618)
    swing = 0.8 + 0.7 * spread(seed, 0.414)
    period = 2 + 6 * spread(seed, 0.732)
    o = (f"--hours {hours} --rate {FOUCAULT} --a 0.03 --theta0 {(seed * 37) % 180} "
         f"--start-angle {(seed * 53) % 180} --noise 1 --seed {seed} --airy {theory(length)} "
         f"--amplitude 100:5:7.3 --short-axis {mean}:{swing}:{period}")
    if noise > 0:
        o += f" --axis-noise {noise}"
    return o.split(), length


def one(case):
    hours, noise, seed = case
    args, length = options(hours, noise, seed)
    with tempfile.TemporaryDirectory() as d:
        log, truth = os.path.join(d, "p.log"), os.path.join(d, "t.txt")
        with open(log, "w") as out:
            subprocess.run([LOGGEN, *args, "--truth", truth], stdout=out, check=True)
        t = dict(line.split()[:2] for line in open(truth))
        found = {}
        for interval in (10, 60, 240):
            for with_length in (True, False):
                js = os.path.join(d, "r.json")
                cmd = [REPORT] + (["--station", "bench"] if NAMED else [])
                cmd += ["--latitude", str(LAT), "--interval", str(interval), "--json", js]
                if with_length:
                    cmd += ["--length", str(length)]
                subprocess.run(cmd + [log], stdout=subprocess.DEVNULL, check=True)
                found[(interval, with_length)] = json.load(open(js))
        return case, float(t["corrected_rate"]), found


def main():
    cases = [(h, n, s) for h in (168, 48) for n in (0.5, 0) for s in range(1, SEEDS + 1)]
    with ThreadPoolExecutor(3) as pool:
        results = list(pool.map(one, cases))
    print(f"{'record':9} {'reader':7} {'interval':>8} {'ratio':>7} {'held, L':>8} "
          f"{'held, no L':>10} {'width, L':>9} {'width, no L':>11}")
    for h in (168, 48):
        for n in (0.5, 0):
            for interval in (10, 60, 240):
                ratios, held, width = [], {True: [], False: []}, {True: [], False: []}
                for (ch, cn, _), truth, found in results:
                    if (ch, cn) != (h, n):
                        continue
                    for with_length in (True, False):
                        j = found[(interval, with_length)]
                        e = j["ellipse"]
                        if with_length and e["slope_ratio"] is not None:
                            ratios.append(e["slope_ratio"])
                        c = e["corrected_rate_deg_per_hour"]
                        if c is None or c["ci95"] is None:
                            continue
                        low, high = c["ci95"]
                        held[with_length].append(low <= truth <= high)
                        raw = j["rate_deg_per_hour"]["ci95"]
                        width[with_length].append((high - low) / (raw[1] - raw[0]))
                med = lambda v: f"{statistics.median(v):.2f}" if v else "n/a"
                frac = lambda v: f"{sum(v)}/{len(v)}"
                print(f"{'week' if h == 168 else 'two days':9} {'0.5 mm' if n else 'none':7} "
                      f"{interval:>8} {med(ratios):>7} {frac(held[True]):>8} "
                      f"{frac(held[False]):>10} {med(width[True]):>9} {med(width[False]):>11}")


main()
