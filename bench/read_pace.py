#!/usr/bin/env python3
"""How fast the commands read a station's logs, against `cat`, `wc -l` and the parse limit.

The logs are the generator's daily logs (trevolo2212-loggen --hours H --start 2024-01-01T00:00:00
--per-day DIR) of a day, a week, a month and, with --year, a year, written into a folder under /tmp that is
removed at the end. After the page cache is warmed, every command runs once unmeasured and
then RUNS times, all of them in turn within each round (cat, wc -l, the parse limit, the
report at each --jobs, the replay), so that a machine that drifts weighs on all alike.
Each run is a whole process timed by the kernel's accounting of it (wait4: user + system
processor time, the peak resident memory) and by a steady clock (wall time), through
build/bench/measured_run (measured_run.cpp), whose own memory is a floor of some 1.5 MB. A figure is
the median over the rounds; a ratio is the median of the ratios within each round.

  bench/read_pace.py [--build DIR] [--runs N] [--year] [--only day,week,...]

The report runs as `trevolo2212-report --csv F --json F LOGS`, the replay as
`trevolo2212-replay -c 100 --csv F LOGS`; a command whose --help offers --jobs runs with
--jobs 1, 2 and 4 and with its default, and the outputs of every --jobs are compared with
those of --jobs 1. The parse limit is build/bench/parse_limit (parse_limit.cpp). It prints
a Markdown table for docs/performance.md and the goals' check. Without --year it takes
about a minute (5 rounds); a year is 1.7 GB of logs and some 2 minutes more.
"""
import argparse
import filecmp
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# Whole days from midnight: a file a day, January for the month, the leap year 2024.
START = "2024-01-01T00:00:00"
SETS = [("day", 24), ("week", 24 * 7), ("month", 24 * 31), ("year", 24 * 366)]
JOBS = [1, 2, 4]


def Arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default build)")
    parser.add_argument("--runs", type=int, default=5, help="measured rounds (default 5)")
    parser.add_argument("--year", action="store_true", help="a year of logs too (1.7 GB)")
    parser.add_argument("--only", help="the sets to measure, of day,week,month,year")
    parser.add_argument("--seed", type=int, default=1, help="the generator's seed (default 1)")
    a = parser.parse_args()
    names = [n for n, _ in SETS]
    if a.only:
        wanted = a.only.split(",")
        for n in wanted:
            if n not in names:
                parser.error(f"no set {n!r}: give some of {','.join(names)}")
    else:
        wanted = names if a.year else names[:3]
    a.sets = [(n, h) for n, h in SETS if n in wanted]
    if a.runs < 1:
        parser.error("--runs must be at least 1")
    return a


class Programs:
    def __init__(self, build):
        build = os.path.abspath(build)
        self.report = f"{build}/src/report/trevolo2212-report"
        self.replay = f"{build}/src/replay/trevolo2212-replay"
        self.loggen = f"{build}/tools/trevolo2212-loggen"
        self.limit = f"{build}/bench/parse_limit"
        Programs.measured = f"{build}/bench/measured_run"
        for p in (self.report, self.replay, self.loggen, self.limit, Programs.measured):
            if not os.access(p, os.X_OK):
                sys.exit(f"no {p}: build it first (cmake --build {build})")

    @staticmethod
    def OffersJobs(program):
        text = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
        return "--jobs" in text


def Commands(programs, logs, out):
    """(name, argv, outputs) of every command, in the order of a round."""
    commands = [("cat", ["cat", *logs], []), ("wc -l", ["wc", "-l", *logs], []),
                ("parse limit", [programs.limit, *logs], [])]
    for label, program, options, outputs in [
        ("report --csv --json", programs.report, lambda d: ["--csv", f"{d}/report.csv",
                                                            "--json", f"{d}/report.json"],
         ["report.csv", "report.json"]),
        ("replay -c 100 --csv", programs.replay, lambda d: ["-c", "100", "--csv",
                                                            f"{d}/replay.csv"],
         ["replay.csv"]),
    ]:
        variants = ([f"--jobs {j}" for j in JOBS] + ["--jobs default"]
                    if Programs.OffersJobs(program) else [""])
        for v in variants:
            folder = f"{out}/{label.split()[0]}{v.replace(' ', '').replace('--', '-')}"
            os.makedirs(folder, exist_ok=True)
            jobs = v.split()[1:] if v and v != "--jobs default" else []
            argv = [program, *(["--jobs", *jobs] if jobs else []), *options(folder), *logs]
            commands.append(((label + " " + v).strip(), argv, [f"{folder}/{o}" for o in outputs]))
    return commands


def Run(argv, work):
    """Processor seconds (user + system), wall seconds and peak memory (bytes) of a run."""
    figures = f"{work}/figures"
    with open(f"{work}/stderr", "w") as err:
        subprocess.run([Programs.measured, figures, *argv], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=err, check=True)
    with open(figures) as f:
        user, system, wall, peak, code = f.read().split()
    if int(code) != 0:
        with open(f"{work}/stderr") as err:
            sys.exit(f"{' '.join(argv[:3])} ... ended with {code}: {err.read()[-2000:]}")
    return float(user) + float(system), float(wall), int(peak) * 1024


def MakeLogs(programs, folder, hours, seed):
    os.makedirs(folder)
    subprocess.run([programs.loggen, "--hours", str(hours), "--seed", str(seed), "--start", START, "--per-day",
                    folder], check=True, stdout=subprocess.DEVNULL)
    logs = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".log"))
    size = sum(os.path.getsize(f) for f in logs)
    lines = 0
    for f in logs:
        with open(f, "rb") as h:
            lines += sum(chunk.count(b"\n") for chunk in iter(lambda: h.read(1 << 20), b""))
    return logs, size, lines


def Measure(commands, runs, work):
    """Per command: lists of cpu, wall, memory, and the ratios of cpu to cat and to the limit."""
    for _, argv, _ in commands:  # the warm-up round, which also fills the page cache
        Run(argv, work)
    got = {name: {"cpu": [], "wall": [], "mem": [], "cat": [], "limit": [], "wallLimit": []}
           for name, _, _ in commands}
    for _ in range(runs):
        round_ = {name: Run(argv, work) for name, argv, _ in commands}
        for name, (cpu, wall, mem) in round_.items():
            g = got[name]
            g["cpu"].append(cpu)
            g["wall"].append(wall)
            g["mem"].append(mem)
            g["cat"].append(cpu / max(round_["cat"][0], 1e-3))
            g["limit"].append(cpu / round_["parse limit"][0])
            # the year's wall-time goal: wall time over the limit's processor time
            g["wallLimit"].append(wall / round_["parse limit"][0])
    return {name: {k: statistics.median(v) for k, v in g.items()} for name, g in got.items()}


def SameOutputs(commands):
    """The commands (--jobs N) whose outputs differ from those of --jobs 1."""
    firsts, differ = {}, []
    for name, _, outputs in commands:
        if not outputs:
            continue
        base = name.split(" --jobs")[0]
        if base not in firsts:
            firsts[base] = outputs
        elif not all(filecmp.cmp(a, b, shallow=False) for a, b in zip(firsts[base], outputs)):
            differ.append(name)
    return differ


def Table(results):
    rows = ["| logs | command | processor s | wall s | peak memory | x cat | x parse limit "
            "| GB/s a core |", "|---|---|---|---|---|---|---|---|"]
    for (name, files, size, lines), figures in results:
        what = f"a {name}: {files} file{'s' if files != 1 else ''}, {size / 1e6:,.1f} MB, {lines / 1e6:.2f} M lines"
        for command, f in figures.items():
            rows.append(f"| {what} | `{command}` | {f['cpu']:.3f} | {f['wall']:.3f} "
                        f"| {f['mem'] / 2**20:.1f} MB | {f['cat']:.1f} | {f['limit']:.2f} "
                        f"| {size / 1e9 / max(f['cpu'], 1e-3):.2f} |")
            what = ""
    return "\n".join(rows)


def Verdict(ok):
    return "met" if ok else "MISSED"


def Goals(results):
    lines = []
    cores = os.cpu_count() or 1
    for (name, _, size, _), figures in results:
        report = figures.get("report --csv --json --jobs 1") or figures["report --csv --json"]
        replay = (figures.get("replay -c 100 --csv --jobs 1") or figures["replay -c 100 --csv"])
        rate = size / 1e9 / report["cpu"]
        lines.append(f"a {name}: the report's processor time {report['limit']:.2f} of the "
                     f"parse limit's (goal at most 0.8): {Verdict(report['limit'] <= 0.8)}; "
                     f"{rate:.2f} GB/s a core (goal at least 1): {Verdict(rate >= 1)}; "
                     f"the replay's CSV {replay['limit']:.2f} (goal at most 0.8): "
                     f"{Verdict(replay['limit'] <= 0.8)}")
        every = figures.get("report --csv --json --jobs default")
        how = f"--jobs default, {cores} cores" if every else "one thread, no --jobs"
        wall = (every or figures["report --csv --json"])["wallLimit"]
        goal = "the year's goal" if name == "year" else "the year's goal, here on a " + name
        lines.append(f"  the report's wall time ({how}) {wall:.2f} of the parse "
                     f"limit's processor time ({goal}, at most 0.5 with 4 cores or more): "
                     + (Verdict(wall <= 0.5) if cores >= 4 else "not judged, fewer than 4 cores"))
    return "\n".join(lines)


def main():
    a = Arguments()
    programs = Programs(a.build)
    os.environ["TZ"] = "UTC"  # no figure depends on the machine's zone
    need = 1.9e9 if any(n == "year" for n, _ in a.sets) else 0.2e9
    free = shutil.disk_usage(tempfile.gettempdir()).free
    if free < 2 * need:
        sys.exit(f"{tempfile.gettempdir()} has {free / 1e9:.1f} GB free; this wants {2 * need / 1e9:.1f}")
    work = tempfile.mkdtemp(prefix="trevolo-read-pace-")
    # A SIGTERM or SIGHUP ends the run as Ctrl-C does, through the cleanup below.
    for s in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, signal.default_int_handler)
    started = time.monotonic()
    try:
        os.chdir(work)  # no Parameters.txt of the caller's folder reaches the replay
        sys.stdout.flush()
        results, differ = [], []
        for name, hours in a.sets:
            logs, size, lines = MakeLogs(programs, f"{work}/{name}", hours, a.seed)
            commands = Commands(programs, logs, f"{work}/{name}-out")
            print(f"a {name}: {len(logs)} logs, {size:,} bytes, {lines:,} lines; "
                  f"{len(commands)} commands, {a.runs} rounds ...", file=sys.stderr, flush=True)
            results.append(((name, len(logs), size, lines), Measure(commands, a.runs, work)))
            differ += [f"a {name}: {c}" for c in SameOutputs(commands)]
            shutil.rmtree(f"{work}/{name}")
            shutil.rmtree(f"{work}/{name}-out")
        load = open("/proc/loadavg").read().split()[:3]
        print(f"{a.runs} rounds after a warm-up, medians; {os.cpu_count()} cores, load average "
              f"{' '.join(load)} at the end; {time.strftime('%Y-%m-%d')}; "
              f"{time.monotonic() - started:.0f} s in all\n")
        print(Table(results))
        print()
        print(Goals(results))
        if any("--jobs" in c for _, f in results for c in f):
            print("outputs of every --jobs: " + ("the same bytes as --jobs 1" if not differ
                                                else "DIFFER from --jobs 1: " + "; ".join(differ)))
    except KeyboardInterrupt:
        sys.exit("stopped; what it made is removed")
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
