#!/usr/bin/env python3
"""trevolo2212-report --follow from the outside, as a station's operator runs it.

    bench/report_follow.py idle     [--seconds 60] [--silence MINUTES]
    bench/report_follow.py catchup  [--runs 5] [--interval MINUTES]
    bench/report_follow.py memory   [--html]
    bench/report_follow.py latency  [--every 1] [--seconds 180] [--period SECONDS] [--lead SECONDS]
                                    [--look SECONDS] [--strace]
    bench/report_follow.py stations [--minutes 2] [--period 8] [--every 60]
    (every one takes --build DIR, default build; files go into a fresh folder in /tmp)

idle     caught up with a log of a day (--json --html --metrics), then the log stays silent:
         processor time (utime + stime from /proc) and wake-ups (voluntary context switches)
         of that stretch, per minute. Goal: at most 0.01 processor seconds per minute.
catchup  the generated log of 1,000,000 lines that bench/report_command.sh reads, by
         --follow --json --csv --metrics until the JSON holds every line, then SIGTERM,
         against a plain run with the same outputs: processor time of each whole process
         (getrusage of the child), best of RUNS. Goal: following at 80 % or more of the plain
         run's rate.
memory   a generated week of lines appended fast, in chunks, to a followed log; when the JSON
         holds all lines of day 1, 3 and 7, the peak resident memory (VmHWM). Goal: flat.
latency  a writer appends one line of a generated log at a time, 0.2 to 1.4 s apart (its
         stamps advance 1.4 s a line); the JSON and the metrics of the same run are polled
         every 10 ms, and for each line the time from its write to the first JSON whose
         "lines" counts it, and to the first metrics file whose trevolo_data_lines_total
         does. Goal: median and 99th percentile within --every + 1 s.
         With --period, the writer keeps a steady beat instead: a line at the start and then
         one every --period seconds after it (each due at its time from the start, so the
         writer's own delays do not add up), and the delays are given minute by minute too.
         Also the report's processor time, wake-ups (voluntary context switches) and read
         system calls (/proc/PID/io) while the lines come; with --strace, how often it
         went to sleep in poll(). --lead: the first line comes that long after the catch-up
         (the JSON there), so that the lines do not start right on a beat of the rewrites.
         Goal (latency --every 1 --period 1 --seconds 600): the JSON's 99th percentile of
         every minute no higher than the first minute's.
stations three stations followed at once (--station, --timezone, --json --html --metrics
         --silence 15 --every 60 as the example unit runs them, or another --every), each caught up with a day's
         log and then getting a line every 8 s (--period, the three a third of it apart),
         for --minutes: the processor time of the three processes over that stretch (/proc)
         against its wall time, as a share of one core; and the same of the minute just
         before (at most --minutes), every log still. Goal: under 1 % of a core for the three.
"""
import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")
LINES_RE = re.compile(rb'"lines": (\d+)')
METRICS_LINES_RE = re.compile(rb'^trevolo_data_lines_total\{[^}]*\} (\d+)$', re.M)


def processor_seconds(pid):
    with open(f"/proc/{pid}/stat", "rb") as f:
        fields = f.read().rsplit(b")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def read_calls(pid):
    """The read system calls the process made so far (/proc/PID/io, syscr)."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("syscr:"):
                return int(line.split()[1])
    raise KeyError("syscr")


def status_field(pid, name):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    raise KeyError(name)


def json_lines(path):
    """The "lines" count of the JSON, or -1 while there is none (it is replaced whole)."""
    return counted_lines(path, LINES_RE, 200)


def metrics_lines(path):
    """trevolo_data_lines_total of the metrics file, or -1 while there is none."""
    return counted_lines(path, METRICS_LINES_RE, 1 << 16)


def counted_lines(path, pattern, head):
    try:
        with open(path, "rb") as f:
            m = pattern.search(f.read(head))
    except FileNotFoundError:
        return -1
    return int(m.group(1)) if m else -1


def wait_for_lines(path, lines, proc, timeout):
    end = time.monotonic() + timeout
    while json_lines(path) < lines:
        if proc.poll() is not None:
            sys.exit(f"the report ended early with status {proc.returncode}")
        if time.monotonic() > end:
            sys.exit(f"the JSON did not reach {lines} lines within {timeout} s")
        time.sleep(0.01)


def stop(proc):
    """SIGTERM; returns the processor seconds of the whole process."""
    proc.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"the report ended with status {proc.returncode} on SIGTERM")
    return usage.ru_utime + usage.ru_stime


class Bench:
    def __init__(self, build):
        self.report = os.path.join(build, "src/report/trevolo2212-report")
        self.loggen = os.path.join(build, "tools/trevolo2212-loggen")
        for program in (self.report, self.loggen):
            if not os.access(program, os.X_OK):
                sys.exit(f"build {program} first")
        self.work = tempfile.mkdtemp(prefix="trevolo-report-follow-")
        self.running = []  # ended on the way out, whatever stopped the benchmark

    def path(self, name):
        return os.path.join(self.work, name)

    def generate(self, name, *args):
        with open(self.path(name), "wb") as out:
            subprocess.run([self.loggen, *args], stdout=out, check=True)
        return self.path(name)

    def plain_lines(self, log):
        out = subprocess.run([self.report, log], capture_output=True, check=True).stdout
        return int(re.search(rb"^Lines: *(\d+)", out, re.M).group(1))

    def follow(self, *args):
        # The alarms' state stays in the benchmark's folder, not in the home.
        env = dict(os.environ, STATE_DIRECTORY=self.path("state"))
        proc = subprocess.Popen([self.report, "--follow", *args], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.running.append(proc)
        return proc

    def clean(self):
        for proc in self.running:
            if proc.returncode is None and proc.poll() is None:
                proc.kill()
                proc.wait()
        shutil.rmtree(self.work)

    def outputs(self, *kinds):
        args = []
        for kind in kinds:
            args += [f"--{kind}", self.path(f"out.{kind}")]
        return args


def idle(b, a):
    log = b.generate("station.log", "--hours", "24", "--noise", "1", "--seed", "3")
    lines = b.plain_lines(log)
    extra = ["--silence", a.silence] if a.silence else []
    proc = b.follow(*b.outputs("json", "html", "metrics"), *extra, log)
    wait_for_lines(b.path("out.json"), lines, proc, 60)
    time.sleep(2)  # the last rewrite after the catch-up, if any, is not the idle cost
    cpu0, wake0 = processor_seconds(proc.pid), status_field(proc.pid, "voluntary_ctxt_switches")
    time.sleep(a.seconds)
    cpu1, wake1 = processor_seconds(proc.pid), status_field(proc.pid, "voluntary_ctxt_switches")
    stop(proc)
    per_minute = 60 / a.seconds
    print(f"idle {a.seconds} s after catching up with {lines} lines"
          f" (--json --html --metrics{' --silence ' + a.silence if a.silence else ''}):")
    print(f"  processor {cpu1 - cpu0:.2f} s, {(cpu1 - cpu0) * per_minute:.4f} s per minute"
          f" (grain {1 / TICK:.2f} s); wake-ups {wake1 - wake0},"
          f" {(wake1 - wake0) * per_minute:.1f} per minute (goal: at most 0.01 s per minute)")


def catchup(b, a):
    log = b.generate("station.log", "--hours", "392.13", "--noise", "1", "--pause", "100:2",
                     "--seed", "5")
    lines = b.plain_lines(log)
    outs = b.outputs("json", "csv", "metrics") + ["--interval", str(a.interval)]
    plain, followed, caught = [], [], []
    for _ in range(a.runs):
        proc = subprocess.Popen([b.report, *outs, log], stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("the plain run failed")
        plain.append(usage.ru_utime + usage.ru_stime)
        os.remove(b.path("out.json"))
        proc = b.follow(*outs, log)
        wait_for_lines(b.path("out.json"), lines, proc, 600)
        caught.append(processor_seconds(proc.pid))
        followed.append(stop(proc))
    p, f, c = min(plain), min(followed), min(caught)
    print(f"a log of {lines} data lines, best of {a.runs} (processor seconds,"
          f" --json --csv --metrics --interval {a.interval}):")
    print(f"  plain run:             {p:.3f} s, {lines / p:,.0f} lines/s")
    print(f"  --follow, to SIGTERM:  {f:.3f} s, {lines / f:,.0f} lines/s: {100 * p / f:.0f} %"
          " of the plain run's rate (goal: at least 80 %)")
    print(f"  --follow, caught up:   {c:.2f} s (/proc, grain {1 / TICK:.2f} s):"
          f" {100 * p / c:.0f} %")
    print(f"  all runs: plain {' '.join(f'{x:.3f}' for x in plain)};"
          f" followed {' '.join(f'{x:.3f}' for x in followed)}")


def memory(b, a):
    week = b.generate("week.log", "--hours", "168", "--noise", "1", "--seed", "7")
    with open(week, "rb") as f:
        rows = f.readlines()
    log = b.path("station.log")
    open(log, "wb").close()
    kinds = ["json", "csv", "metrics"] + (["html"] if a.html else [])
    proc = b.follow("--every", "1", *b.outputs(*kinds), log)
    time.sleep(0.5)
    print(f"a week of {len(rows)} lines appended in chunks of 1,000 to a followed log"
          f" (--{' --'.join(kinds)}):")
    written = 0
    with open(log, "ab", buffering=0) as out:
        for day in (1, 3, 7):
            target = len(rows) * day // 7
            while written < target:
                chunk = rows[written:min(target, written + 1000)]
                out.write(b"".join(chunk))
                written += len(chunk)
            wait_for_lines(b.path("out.json"), b.plain_lines(log), proc, 120)
            print(f"  day {day}: {written:7d} lines, peak resident"
                  f" {status_field(proc.pid, 'VmHWM') / 1024:.1f} MB,"
                  f" now {status_field(proc.pid, 'VmRSS') / 1024:.1f} MB")
    stop(proc)


def is_data_line(row):
    """The generator's data lines hold the eleven fields; its drive marks none."""
    return row.count(b",") == 10


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def latency(b, a):
    rows = open(b.generate("source.log", "--hours", "2", "--noise", "1", "--seed", "9"),
                "rb").readlines()
    log = b.path("station.log")
    at_start = written = 100  # rows already there when the report starts
    with open(log, "wb") as f:
        f.write(b"".join(rows[:written]))
    first = sum(map(is_data_line, rows[:written]))
    proc = b.follow("--every", str(a.every), *b.outputs("json", "metrics"), log)
    wait_for_lines(b.path("out.json"), first, proc, 60)
    pace = random.Random(1)
    # The count of data lines after a write -> its time. The generator's drive marks ("*
    # drive") are written too, on the writer's beat as any row, but count as no line.
    written_at = {}
    # Each output's count seen so far and each line's delay to it, measured in one run.
    outputs = {"JSON": (json_lines, b.path("out.json")),
               "metrics": (metrics_lines, b.path("out.metrics"))}
    seen = {name: first for name in outputs}
    delays = {name: [] for name in outputs}
    tracer = PollCounter(b, proc.pid) if a.strace else None
    time.sleep(a.lead)
    cpu0, wake0 = processor_seconds(proc.pid), status_field(proc.pid, "voluntary_ctxt_switches")
    reads0 = read_calls(proc.pid)
    start = time.monotonic()
    end = start + a.seconds
    next_write = start
    with open(log, "ab", buffering=0) as out:
        while True:
            now = time.monotonic()
            if now < end and now >= next_write and written < len(rows):
                out.write(rows[written])
                if is_data_line(rows[written]):
                    written_at[first + len(written_at) + 1] = time.monotonic()
                written += 1
                if a.period:
                    next_write = start + (written - at_start) * a.period
                else:
                    next_write = now + pace.uniform(0.2, 1.4)
            for name, (count_of, path) in outputs.items():
                count = count_of(path)
                now = time.monotonic()
                while seen[name] < count:
                    seen[name] += 1
                    delays[name].append(now - written_at[seen[name]])
            if now >= end and all(n == first + len(written_at) for n in seen.values()):
                break
            if now > end + a.every + 30:
                sys.exit(f"the outputs stayed at {seen} of {first + len(written_at)} lines")
            time.sleep(a.look)
    cpu1, wake1 = processor_seconds(proc.pid), status_field(proc.pid, "voluntary_ctxt_switches")
    reads1 = read_calls(proc.pid)
    polls = tracer.stop() if tracer else None
    stop(proc)
    apart = f"{a.period:g} s apart" if a.period else "0.2-1.4 s apart"
    print(f"--every {a.every}: {len(written_at)} lines written one at a time {apart}"
          f" over {a.seconds} s (outputs looked at every {1000 * a.look:g} ms);"
          " from a line's write to the first output that counts it:")
    for name, values in delays.items():
        print(f"  {name + ':':8} median {percentile(values, 0.5):.3f} s, 99th percentile"
              f" {percentile(values, 0.99):.3f} s, max {max(values):.3f} s"
              f" (goal: at most {a.every + 1} s)")
    lines = len(written_at)
    print(f"  the report meanwhile: processor {cpu1 - cpu0:.2f} s, wake-ups {wake1 - wake0}"
          f" ({(wake1 - wake0) / lines:.1f} a line, the flushes to the disk among them),"
          f" read calls {reads1 - reads0} ({(reads1 - reads0) / lines:.1f} a line: the log,"
          " and the follower's events after each wake)")
    if polls is not None:
        print(f"  sleeps in poll(): {polls} ({polls / lines:.2f} a line; strace -c)")
    if a.period:
        by_minute(written_at, first, start, delays["JSON"])


class PollCounter:
    """strace -c on the running report: how often it went to sleep in poll()."""

    def __init__(self, b, pid):
        self.out = b.path("strace.txt")
        self.proc = subprocess.Popen(["strace", "-c", "-e", "trace=poll,ppoll", "-o", self.out,
                                      "-p", str(pid)], stderr=subprocess.DEVNULL)
        b.running.append(self.proc)
        time.sleep(1)  # attached

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait()
        with open(self.out) as f:
            rows = [line.split() for line in f if line.split()[-1:] in (["poll"], ["ppoll"])]
        return sum(int(row[3]) for row in rows)


def by_minute(written_at, first, start, delays):
    """The JSON's delays of the lines written in each minute from the start."""
    minutes = {}
    for line, delay in zip(range(first + 1, first + 1 + len(delays)), delays):
        minutes.setdefault(int((written_at[line] - start) // 60), []).append(delay)
    p99 = {m: percentile(v, 0.99) for m, v in sorted(minutes.items())}
    print("  JSON by minute (median / 99th percentile / max, s):")
    for m, values in sorted(minutes.items()):
        print(f"    minute {m + 1:2}: {len(values):3} lines, {percentile(values, 0.5):.3f} /"
              f" {p99[m]:.3f} / {max(values):.3f}")
    later = max(v for m, v in p99.items() if m > 0) if len(p99) > 1 else p99[0]
    print(f"  99th percentile: first minute {p99[0]:.3f} s, highest later minute {later:.3f} s"
          f" (goal: no higher than the first minute's): "
          f"{'met' if later <= p99[0] else 'not met'}")


STATION_ZONES = {"hall": "Europe/Berlin", "crypt": "America/Los_Angeles",
                 "tower": "Asia/Kathmandu"}


def stations(b, a):
    followed = {}
    for seed, (name, zone) in enumerate(STATION_ZONES.items(), 11):
        source = b.generate(f"{name}.source", "--hours", "24", "--noise", "1", "--seed",
                            str(seed), "--timezone", zone)
        with open(source, "rb") as f:
            rows = f.readlines()
        log = b.path(f"{name}.log")
        day = len(rows) - int(a.minutes * 60 / a.period) - 10
        with open(log, "wb") as f:
            f.write(b"".join(rows[:day]))
        outs = [arg.replace("out.", f"{name}.") for arg in b.outputs("json", "html", "metrics")]
        proc = b.follow("--station", name, "--timezone", zone, "--silence", "15",
                        "--every", str(a.every), *outs, log)
        followed[name] = (proc, log, rows[day:], b.path(f"{name}.json"), b.plain_lines(log))
    for proc, _, _, json, lines in followed.values():
        wait_for_lines(json, lines, proc, 120)
    seconds = a.minutes * 60

    def processor():
        return {name: processor_seconds(proc.pid) for name, (proc, *_) in followed.items()}

    time.sleep(2)  # the last rewrite after the catch-up is not the cost of either stretch
    still = min(seconds, 60)
    idle0 = processor()
    time.sleep(still)
    busy0 = processor()
    start = time.monotonic()
    written = 0
    logs = [open(log, "ab", buffering=0) for _, log, _, _, _ in followed.values()]
    rows = [rest for _, _, rest, _, _ in followed.values()]
    while True:  # station k writes its n-th line at (n + k / 3) * period
        k = written % len(logs)
        due = start + (written // len(logs) + k / len(logs)) * a.period
        if due >= start + seconds:
            break
        time.sleep(max(0.0, due - time.monotonic()))
        logs[k].write(rows[k][written // len(logs)])
        written += 1
    time.sleep(max(0.0, start + seconds - time.monotonic()))
    busy1 = processor()
    for log in logs:
        log.close()
    for proc, *_ in followed.values():
        stop(proc)
    idle = sum(busy0.values()) - sum(idle0.values())
    busy = sum(busy1.values()) - sum(busy0.values())
    print(f"three stations followed (--json --html --metrics --silence 15 --every {a.every:g}),"
          " each"
          f" caught up with a day and then getting a line every {a.period:g} s for"
          f" {a.minutes:g} minutes ({written} lines in all):")
    print(f"  processor {busy:.2f} s in {seconds:.0f} s: {100 * busy / seconds:.3f} % of a"
          f" core (goal: under 1 %); per station"
          f" {', '.join(f'{n} {busy1[n] - busy0[n]:.2f} s' for n in followed)}")
    print(f"  the {still:.0f} s before, every log still: {idle:.2f} s,"
          f" {100 * idle / still:.3f} % of a core (grain {1 / TICK:.2f} s a process)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    sub = parser.add_subparsers(dest="bench", required=True)
    p = sub.add_parser("idle")
    p.add_argument("--seconds", type=int, default=60)
    p.add_argument("--silence")
    p = sub.add_parser("catchup")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--interval", type=int, default=60)
    p = sub.add_parser("memory")
    p.add_argument("--html", action="store_true")
    p = sub.add_parser("latency")
    p.add_argument("--every", type=int, default=1)
    p.add_argument("--seconds", type=int, default=180)
    p.add_argument("--period", type=float)
    p.add_argument("--look", type=float, default=0.01, help="seconds between two looks")
    p.add_argument("--lead", type=float, default=0,
                   help="seconds from the catch-up to the first line written")
    p.add_argument("--strace", action="store_true", help="count the sleeps in poll()")
    p = sub.add_parser("stations")
    p.add_argument("--minutes", type=float, default=2)
    p.add_argument("--period", type=float, default=8)
    p.add_argument("--every", type=float, default=60)
    a = parser.parse_args()
    b = Bench(a.build)
    try:
        {"idle": idle, "catchup": catchup, "memory": memory, "latency": latency,
         "stations": stations}[a.bench](b, a)
    finally:
        b.clean()
    print(f"load average: {' '.join(open('/proc/loadavg').read().split()[:3])}"
          f" on {os.cpu_count()} cores")


if __name__ == "__main__":
    main()
