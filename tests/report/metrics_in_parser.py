#!/usr/bin/env python3
"""The metrics file of trevolo2212-report as Prometheus' own client library reads it.

  metrics_in_parser.py --loggen LOGGEN --report REPORT
      writes a day and a half of generated logs (a pause, a clock set back, an ellipse),
      runs the report with --metrics and --json as three stations (one named after the
      logs' folder, two by --station), and checks each file: it parses; every family is
      named trevolo_..., has a HELP text, is a counter or a gauge with one sample, the one
      label station="NAME" of its run (trevolo_build_info: and its version) and no timestamp; the figures asked for are all there
      and agree with the JSON; promtool (where installed) finds nothing to say; and no
      series of one station is also one of another's, so the three can share a textfile
      folder.
  metrics_in_parser.py --file FILE... --expect-problem REGEX
      the same checks on each FILE (a series in two of them is a collision), which must
      fail them with a problem matching REGEX.

Exits 77 (a skip to CTest) when python3-prometheus-client is not installed.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from prometheus_client.parser import text_string_to_metric_families
except ImportError:
    print("skipped: python3-prometheus-client is not installed (apt-get install "
          "python3-prometheus-client)")
    sys.exit(77)

EXPECTED = {
    "trevolo_data_lines": "counter",
    "trevolo_pauses": "counter",
    "trevolo_clock_jumps_back": "counter",
    "trevolo_rate_degrees_per_hour": "gauge",
    "trevolo_rate_low95_degrees_per_hour": "gauge",
    "trevolo_rate_high95_degrees_per_hour": "gauge",
    "trevolo_expected_rate_degrees_per_hour": "gauge",
    "trevolo_rate_deviation_ratio": "gauge",
    "trevolo_build_info": "gauge",
    "trevolo_drive_outages": "counter",
    "trevolo_corrected_rate_degrees_per_hour": "gauge",
    "trevolo_corrected_rate_low95_degrees_per_hour": "gauge",
    "trevolo_corrected_rate_high95_degrees_per_hour": "gauge",
    "trevolo_corrected_rate_deviation_ratio": "gauge",
    "trevolo_corrected_rate_deviation_low95_ratio": "gauge",
    "trevolo_corrected_rate_deviation_high95_ratio": "gauge",
    "trevolo_day_rate_degrees_per_hour": "gauge",
    "trevolo_day_rate_corrected": "gauge",
    "trevolo_day_rate_deviation_ratio": "gauge",
    "trevolo_ellipse_slope_ratio": "gauge",
    "trevolo_ellipse_slope_low95_ratio": "gauge",
    "trevolo_ellipse_slope_high95_ratio": "gauge",
    "trevolo_last_interval_end_timestamp_seconds": "gauge",
    "trevolo_last_interval_rate_degrees_per_hour": "gauge",
    "trevolo_last_interval_direction_degrees": "gauge",
    "trevolo_last_interval_amplitude_metres": "gauge",
    "trevolo_last_interval_ellipse_short_axis_metres": "gauge",
    "trevolo_last_interval_ellipse_share_degrees_per_hour": "gauge",
    "trevolo_last_interval_drive_pulse_width_code": "gauge",
    "trevolo_last_line_timestamp_seconds": "gauge",
}


STATION = re.compile(r"[A-Za-z0-9_.-]{1,64}")

# The labels a family has beside the station's; and the one family of a sample per value of
# its label (a followed run's alarms, each alarm watched).
EXTRA_LABELS = {"trevolo_build_info": {"version"}, "trevolo_alarm_active": {"alarm"}}
MANY_SAMPLES = {"trevolo_alarm_active"}


def problems_of(text, station=None):
    """Everything wrong with the file, as lines; the parser's own refusal among them.
    `station`: the name every sample's label must hold; None, any name of the rule."""
    try:
        families = list(text_string_to_metric_families(text))
    except Exception as error:  # the parser says what it could not read
        return [f"parser: {type(error).__name__}: {error}"], {}
    problems = []
    values = {}
    for family in families:
        name = family.name
        if not name.startswith("trevolo_"):
            problems.append(f"{name}: not a trevolo_ name")
        if not family.documentation:
            problems.append(f"{name}: no HELP line")
        if family.type not in ("counter", "gauge"):
            problems.append(f"{name}: type {family.type} (no TYPE line before its sample?)")
        if len(family.samples) != 1 and not (name in MANY_SAMPLES and family.samples):
            problems.append(f"{name}: {len(family.samples)} samples")
        for sample in family.samples:
            labels = sample.labels
            if set(labels) != {"station"} | EXTRA_LABELS.get(name, set()) or (
                    labels["station"] != station if station is not None
                    else not STATION.fullmatch(labels["station"])):
                problems.append(f"{name}: labels {labels}")
            if sample.timestamp is not None:
                problems.append(f"{name}: a timestamp")
            if family.type == "counter" and not sample.name.endswith("_total"):
                problems.append(f"{name}: a counter without _total")
            values[name] = (family.type, sample.value)
    return problems, values


def series(text):
    """Every (name, labels) of the file."""
    return {(s.name, tuple(sorted(s.labels.items())))
            for f in text_string_to_metric_families(text) for s in f.samples}


def collisions(texts):
    """The series found in more than one of `texts`: what node_exporter would refuse as
    "collected before" when their files share its folder."""
    problems, seen = [], set()
    for text in texts:
        for one in series(text):
            if one in seen:
                problems.append(f"{one}: the series of two stations")
            seen.add(one)
    return problems


def promtool_problems(path):
    if not shutil.which("promtool"):
        return []
    with open(path, "rb") as f:
        run = subprocess.run(["promtool", "check", "metrics"], stdin=f, capture_output=True,
                             text=True)
    said = (run.stdout + run.stderr).strip()
    return [f"promtool check metrics: {said or 'status'} ({run.returncode})"] \
        if run.returncode or said else []


# The stations of the run: None is the one named after its logs' folder.
STATIONS = (None, "crypt", "tower.2")


def check_command(loggen, report):
    with tempfile.TemporaryDirectory() as folder:
        logs = os.path.join(folder, "hall")
        os.mkdir(logs)
        subprocess.run([loggen, "--hours", "36", "--rate", "11.18", "--noise", "1",
                        "--pause", "10:2", "--back", "20:600", "--airy", "0.000383",
                        "--amplitude", "100:20:5.3", "--short-axis", "4:10:3.1",
                        "--per-day", logs], check=True)
        names = sorted(os.path.join(logs, n) for n in os.listdir(logs) if n.endswith(".log"))
        texts = {}
        problems = []
        for given in STATIONS:
            station = given or "hall"
            metrics, report_json = (os.path.join(folder, station + n) for n in (".prom", ".json"))
            run = subprocess.run([report, "--latitude", "48", "--length", "10", "--metrics",
                                  metrics, "--json", report_json, *names] +
                                 (["--station", given] if given else []),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                problems.append(f"{station}: exit status {run.returncode}: {run.stderr.strip()}")
                continue
            said = f'trevolo2212-report: station "hall", named after the folder {logs} '
            if (given is None) != run.stderr.startswith(said):
                problems.append(f"{station}: standard error {run.stderr!r}")
            with open(metrics, encoding="utf-8") as f:
                texts[station] = f.read()
            problems += [f"{station}: {p}" for p in promtool_problems(metrics)]
        if len(texts) < len(STATIONS):
            return problems, ""
        # The figures of the station named after its folder; the others' are the same.
        with open(os.path.join(folder, "hall.json"), encoding="utf-8") as f:
            figures = json.load(f)
    for station, text in texts.items():
        if station != "hall":
            problems += [f"{station}: {p}" for p in problems_of(text, station)[0]]
    problems += collisions(texts.values())
    text = texts["hall"]
    more, values = problems_of(text, "hall")
    problems += more
    for name, kind in EXPECTED.items():
        if name not in values:
            problems.append(f"{name}: missing")
        elif values[name][0] != kind:
            problems.append(f"{name}: a {values[name][0]}, not a {kind}")
    for name in values.keys() - EXPECTED.keys():
        problems.append(f"{name}: not expected")
    agree = {
        "trevolo_data_lines": figures["lines"],
        "trevolo_pauses": len(figures["gaps"]),
        "trevolo_clock_jumps_back": len(figures["time_back"]),
        "trevolo_rate_degrees_per_hour": figures["rate_deg_per_hour"]["value"],
        "trevolo_rate_low95_degrees_per_hour": figures["rate_deg_per_hour"]["ci95"][0],
        "trevolo_expected_rate_degrees_per_hour": figures["expected_deg_per_hour"],
        "trevolo_rate_deviation_ratio": figures["deviation_percent"] * 0.01,
        "trevolo_corrected_rate_degrees_per_hour":
            figures["ellipse"]["corrected_rate_deg_per_hour"]["value"],
    }
    for name, value in agree.items():
        if name in values and values[name][1] != value:
            problems.append(f"{name}: {values[name][1]}, the JSON says {value}")
    if figures["gaps"] == [] or figures["time_back"] == []:
        problems.append("the logs hold no pause or no clock set back: the test shows nothing")
    return problems, text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loggen")
    parser.add_argument("--report")
    parser.add_argument("--file", nargs="+")
    parser.add_argument("--expect-problem")
    args = parser.parse_args()
    if args.file:
        texts = []
        for name in args.file:
            with open(name, encoding="utf-8") as f:
                texts.append(f.read())
        problems = [p for text in texts for p in problems_of(text)[0]]
        if not problems:
            problems = collisions(texts)
        print("\n".join(problems) or "no problem")
        wanted = re.compile(args.expect_problem)
        return 0 if any(wanted.search(p) for p in problems) else 1
    problems, text = check_command(args.loggen, args.report)
    print(text, end="")
    for problem in problems:
        print("problem:", problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
