#!/usr/bin/env python3
"""Three followed stations in Debian's own Prometheus, over Debian's own node_exporter.

  stations_in_prometheus.py --report REPORT --loggen LOGGEN --rules RULES

Three stations, each in its own zone (none of them the test's pinned UTC), are followed by
three runs of the report (--follow --every 1 --silence, each its own --station and
--timezone), all writing --metrics into one textfile folder. node_exporter's textfile
collector reads the folder, Prometheus scrapes it every second and evaluates the shipped
rules; both are started here on free loopback ports with storage of the test's own, and
ended by it, as are the reports, whatever happens.

The test writes each log's lines itself, stamped with the station's local wall-clock time at
the moment of writing, and holds what Prometheus holds to what it wrote, through the HTTP
API:
  - at every look, each station's line count is a count the test wrote and its last line's
    stamp is the true Unix time of that very line;
  - crypt falls silent: its silence alarm comes on, and no other alarm of any station does,
    nor any other alarm's alert; crypt writes again: the alarm ends;
  - at the end, with every log still, every station's counts and stamps are those of the
    last line written, the line's arrival lies between its write and the look, every series
    of each station's file is in Prometheus and Prometheus holds no other;
  - node_textfile_scrape_error stayed 0 at every scrape, and node_exporter never logged
    "collected before".
It prints the series per station and the alarm's timeline.

Exits 77 (a skip to CTest) where prometheus or prometheus-node-exporter is missing.
"""
import argparse
import contextlib
import datetime
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zoneinfo

from rules_in_prometheus import get_json, monitoring

# Zones west of, east of and off the whole hour from UTC, so that a stamp read in the wrong
# zone is off by hours or by a quarter hour, never by nothing.
STATIONS = {"hall": "Europe/Berlin", "crypt": "America/Los_Angeles", "tower.2": "Asia/Kathmandu"}
SILENT = "crypt"
SILENCE_MINUTES = 0.2  # 12 s: long beside the 0.4 s between lines, short beside the test
PACE = 0.4
ALREADY_WRITTEN = 30  # lines in each log before its report starts


class Station:
    """A station's log, written by the test line by line with the stamps of its zone."""

    def __init__(self, work, name, zone, rows):
        self.name = name
        self.zone = zoneinfo.ZoneInfo(zone)
        self.log = os.path.join(work, name, "station.log")
        self.metrics = os.path.join(work, "textfile", f"trevolo-{name}.prom")
        self.rows = rows
        self.stamps = []  # true Unix time of each line written, in ms, as its stamp says
        self.writing = True
        self.next_write = 0.0
        os.makedirs(os.path.dirname(self.log))
        now_ms = int(time.time() * 1000)
        with open(self.log, "w", encoding="ascii") as out:
            for i in range(ALREADY_WRITTEN):
                out.write(self.line((now_ms - 1400 * (ALREADY_WRITTEN - i))))
        self.writes = [time.time()] * ALREADY_WRITTEN  # the machine's clock at each write

    def line(self, unix_ms):
        local = datetime.datetime.fromtimestamp(unix_ms // 1000, self.zone)
        self.stamps.append(unix_ms)
        fields = self.rows[len(self.stamps) % len(self.rows)]
        return f"{local:%d.%m.%y %H:%M:%S}.{unix_ms % 1000:03d}  {fields}\n"

    def tick(self):
        now = time.monotonic()
        if not self.writing or now < self.next_write:
            return
        self.next_write = now + PACE
        with open(self.log, "a", encoding="ascii") as out:
            out.write(self.line(int(time.time() * 1000)))
        self.writes.append(time.time())


class Stack:
    def __init__(self, api, stations, reports):
        self.api = api
        self.stations = stations
        self.reports = reports
        self.start = time.monotonic()
        self.timeline = []

    def query(self, expr, scraped=("instance", "job", "__name__")):
        """{(station, its other labels): value} of an instant query, without the labels of
        SCRAPED (those Prometheus adds, and the metric's name)."""
        url = f"{self.api}/query?" + urllib.parse.urlencode({"query": expr})
        found = {}
        for sample in get_json(url)["data"]["result"]:
            labels = dict(sample["metric"])
            for label in scraped:
                labels.pop(label, None)
            station = labels.pop("station", "")
            found[(station, tuple(sorted(labels.items())))] = float(sample["value"][1])
        return found

    def by_station(self, name):
        return {station: value for (station, _), value in self.query(name).items()}

    def check(self):
        """What holds at every look: the reports run, every station's count and stamp are of
        one line the test wrote, and no alarm is on but the silent station's silence."""
        for name, report in self.reports.items():
            if report.poll() is not None:
                fail(f"the report of {name} ended with status {report.returncode}", self)
        # One query, so that the count and the stamp come from one scrape.
        both = self.query('{__name__=~"trevolo_data_lines_total|trevolo_last_line_timestamp_'
                          'seconds"}', ("instance", "job"))
        counts, stamps = ({station: value for (station, labels), value in both.items()
                           if labels == (("__name__", name),)}
                          for name in ("trevolo_data_lines_total",
                                       "trevolo_last_line_timestamp_seconds"))
        for s in self.stations.values():
            if s.name not in counts:
                continue
            count = int(counts[s.name])
            if not 0 < count <= len(s.stamps):
                fail(f"{s.name}: {count} data lines in Prometheus, {len(s.stamps)} written", self)
            if abs(stamps.get(s.name, 0) - s.stamps[count - 1] / 1000) > 5e-4:
                fail(f"{s.name}: last line's stamp {stamps.get(s.name)} in Prometheus, but line"
                     f" {count} was written at {s.stamps[count - 1] / 1000:.3f} (true Unix time)"
                     f" in {s.zone}", self)
        on = {key for key, value in self.query("trevolo_alarm_active").items() if value == 1}
        alerts = {(key[0], dict(key[1]).get("alarm")) for key, value in self.query(
            'ALERTS{alertname="TrevoloStationAlarm"}').items() if value == 1}
        for station, alarm in {(station, dict(labels)["alarm"]) for station, labels in on} | alerts:
            if (station, alarm) != (SILENT, "silence"):
                fail(f"alarm {alarm} of {station} is on in Prometheus", self)
        return counts, on, alerts

    def until(self, what, holds, seconds):
        """Writes the lines that are due and looks again until HOLDS(counts, alarms on, alarm
        alerts) is true; fails once SECONDS have passed."""
        deadline = time.monotonic() + seconds
        while True:
            for s in self.stations.values():
                s.tick()
            if holds(*self.check()):
                self.timeline.append((time.monotonic() - self.start, what))
                return
            if time.monotonic() > deadline:
                fail(f"within {seconds} s: {what}", self)
            time.sleep(0.05)


def fail(message, stack=None):
    if stack:
        for name, s in stack.stations.items():
            with contextlib.suppress(OSError), open(s.log + ".err", encoding="utf-8") as err:
                print(f"--- the report of {name} said:\n{err.read()}", end="")
    sys.exit(f"FAILED: {message}")


SERIES_RE = re.compile(r'^(\w+)\{(.*)\} \S+$')
LABEL_RE = re.compile(r'(\w+)="((?:[^"\\]|\\.)*)"')


def file_series(path):
    """{(station, other labels)} of every sample in a metrics file, keyed by the metric name."""
    series = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = SERIES_RE.match(line)
            if m:
                labels = dict(LABEL_RE.findall(m.group(2)))
                station = labels.pop("station")
                labels["__name__"] = m.group(1)
                series.add((station, tuple(sorted(labels.items()))))
            elif not line.startswith("#"):
                fail(f"{path}: a line the test cannot read: {line!r}")
    return series


def start_report(args, s, zone):
    with open(s.log + ".err", "w", encoding="utf-8") as err:
        return subprocess.Popen(
            [args.report, "--follow", "--every", "1", "--silence", str(SILENCE_MINUTES),
             "--station", s.name, "--timezone", zone, "--metrics", s.metrics, s.log],
            stdout=subprocess.DEVNULL, stderr=err,
            # The alarms' state goes into the test's folder, not the user's home.
            env={**os.environ, "TZ": "UTC", "STATE_DIRECTORY": os.path.dirname(s.log)})


def generated_rows(loggen, seed):
    out = subprocess.run([loggen, "--hours", "0.1", "--noise", "1", "--seed", str(seed)],
                         capture_output=True, text=True, check=True).stdout
    return [line.split(None, 2)[2] for line in out.splitlines()]


def scenario(stack):
    stations = stack.stations
    crypt = stations[SILENT]
    stack.until("every station caught up, in Prometheus",
                lambda counts, on, alerts: all(counts.get(n, 0) > ALREADY_WRITTEN
                                               for n in stations)
                and set(stack.by_station("trevolo_catching_up").items())
                == {(n, 0.0) for n in stations}, 20)
    crypt.writing = False
    stack.timeline.append((time.monotonic() - stack.start, f"{SILENT} falls silent"))
    stack.until(f"{SILENT}'s silence alarm is on",
                lambda counts, on, alerts: (SILENT, (("alarm", "silence"),)) in on,
                SILENCE_MINUTES * 60 + 15)
    stack.until(f"the alert of {SILENT}'s silence alarm is pending",
                lambda counts, on, alerts: (SILENT, "silence") in alerts, 10)
    crypt.writing = True
    stack.timeline.append((time.monotonic() - stack.start, f"{SILENT} writes again"))
    stack.until(f"{SILENT}'s silence alarm is off",
                lambda counts, on, alerts: not on and not alerts, 15)
    for s in stations.values():
        s.writing = False
    stack.until("every line written counted, every log still",
                lambda counts, on, alerts: all(int(counts.get(n, 0)) == len(s.stamps)
                                               for n, s in stations.items()), 10)
    looked = time.time()
    received = stack.by_station("trevolo_last_line_received_timestamp_seconds")
    for n, s in stations.items():
        if not s.writes[-1] - 0.01 <= received.get(n, 0) <= looked + 0.01:
            fail(f"{n}: the last line arrived at {received.get(n)} by Prometheus, written at"
                 f" {s.writes[-1]:.3f}, looked at {looked:.3f}", stack)
    in_files = set().union(*(file_series(s.metrics) for s in stations.values()))
    in_prometheus = set(stack.query('{__name__=~"trevolo_.+"}', ("instance", "job")))
    if in_files != in_prometheus:
        fail(f"series in the files, not in Prometheus: {sorted(in_files - in_prometheus)};"
             f" in Prometheus, not in the files: {sorted(in_prometheus - in_files)}", stack)
    # The alarms asked for: --silence, and the outputs' alarm, always on watch.
    needed = [(("__name__", name),) for name in (
        "trevolo_data_lines_total", "trevolo_last_line_timestamp_seconds",
        "trevolo_last_line_received_timestamp_seconds", "trevolo_catching_up")]
    needed += [(("__name__", "trevolo_alarm_active"), ("alarm", alarm))
               for alarm in ("silence", "output")]
    for n in stations:
        for labels in needed:
            if (n, tuple(sorted(labels))) not in in_files:
                fail(f"{n}: no {dict(labels)} in its metrics file", stack)
    return in_files


def scrapes_clean(stack, exporter_log):
    span = f"{int(time.monotonic() - stack.start) + 30}s"
    scrapes = stack.query(f"count_over_time(node_textfile_scrape_error[{span}])")
    worst = stack.query(f"max_over_time(node_textfile_scrape_error[{span}])")
    if not scrapes or list(worst.values()) != [0.0]:
        fail(f"node_textfile_scrape_error over the test: {worst} in {scrapes} scrapes", stack)
    with open(exporter_log, encoding="utf-8") as log:
        collided = [line for line in log if "collected before" in line]
    if collided:
        fail(f"node_exporter logged {len(collided)} collisions:\n{''.join(collided[:5])}", stack)
    return int(next(iter(scrapes.values())))


def main():
    parser = argparse.ArgumentParser()
    for name in ("report", "loggen", "rules"):
        parser.add_argument(f"--{name}", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="trevolo-stations-") as work, \
            contextlib.ExitStack() as running:
        textfiles = os.path.join(work, "textfile")
        os.mkdir(textfiles)
        api = running.enter_context(monitoring(work, textfiles, os.path.abspath(args.rules)))
        stations = {name: Station(work, name, zone, generated_rows(args.loggen, seed))
                    for seed, (name, zone) in enumerate(STATIONS.items(), 1)}
        reports = {}
        for name, s in stations.items():
            reports[name] = start_report(args, s, STATIONS[name])
            running.callback(end_report, reports[name])
        stack = Stack(api, stations, reports)
        series = scenario(stack)
        scrapes = scrapes_clean(stack, os.path.join(work, "exporter.log"))
        for name, report in reports.items():
            report.terminate()
            if report.wait(timeout=10) != 0:
                fail(f"the report of {name} ended with status {report.returncode} on SIGTERM",
                     stack)
        for name, zone in STATIONS.items():
            mine = sorted(dict(labels)["__name__"] + "".join(
                f"{{{k}={v}}}" for k, v in labels if k != "__name__")
                for station, labels in series if station == name)
            print(f"{name} ({zone}, {len(stations[name].stamps)} lines): {len(mine)} series:"
                  f" {', '.join(mine)}")
        print(f"{scrapes} scrapes, node_textfile_scrape_error 0 at each")
        for at, what in stack.timeline:
            print(f"  {at:5.1f} s  {what}")


def end_report(report):
    if report.poll() is None:
        report.kill()
        report.wait()


if __name__ == "__main__":
    main()
