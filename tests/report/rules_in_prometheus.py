#!/usr/bin/env python3
"""The shipped alerting rules in Debian's own Prometheus, over Debian's own node_exporter.

  rules_in_prometheus.py --rules RULES

Three stations' metrics files lie in a textfile folder of the test's own: hall's written an
hour ago, its drive alarm on and its silence alarm off (its report has stopped: the file and
the last line are an hour old); crypt's written now, every alarm off; tower's written an
hour ago with its silence alarm on (the station is silent and its report says so).
node_exporter reads the folder and Prometheus scrapes it and evaluates the rules, each
started here on a free loopback port, with storage of the test's own, and ended by it.
Through Prometheus' HTTP API the test waits for the alerts and holds them to exactly: hall
stale, hall silent, hall's drive alarm and tower's silence alarm; the stale and silent ones
firing, the alarms pending or firing (for: 30s), each labelled with its station; nothing of
crypt, and no stale or silent alert of tower. The rules must load without error.

Exits 77 (a skip to CTest) where prometheus or prometheus-node-exporter is missing.
"""
import argparse
import contextlib
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

PROMETHEUS = shutil.which("prometheus")
EXPORTER = shutil.which("prometheus-node-exporter")
if not (PROMETHEUS and EXPORTER):
    print("skipped: Debian's prometheus and prometheus-node-exporter are needed "
          "(scripts/install-deps installs them)")
    sys.exit(77)

HOUR = 3600


def station_file(folder, station, alarms, last_line, written):
    """A station's metrics file as a followed report writes it, its time of writing set."""
    lines = ["# HELP trevolo_alarm_active 1 while that alarm is on, 0 otherwise",
             "# TYPE trevolo_alarm_active gauge"]
    lines += [f'trevolo_alarm_active{{station="{station}",alarm="{name}"}} {int(on)}'
              for name, on in alarms.items()]
    lines += ["# HELP trevolo_last_line_received_timestamp_seconds the machine's clock at the last data line",
              "# TYPE trevolo_last_line_received_timestamp_seconds gauge",
              f'trevolo_last_line_received_timestamp_seconds{{station="{station}"}} {last_line:.3f}']
    path = os.path.join(folder, f"trevolo-{station}.prom")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    os.utime(path, (written, written))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get_json(url):
    with urllib.request.urlopen(url, timeout=5) as answer:
        return json.load(answer)


@contextlib.contextmanager
def serving(make_command, probe, log_path):
    """Starts a server on a free loopback port and yields its port once it answers PROBE;
    another program taking the port first is met by trying another. Ends it after."""
    for _ in range(5):
        port = free_port()
        with open(log_path, "w", encoding="utf-8") as log:
            server = subprocess.Popen(make_command(port), stdout=log, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + 30
            while server.poll() is None and time.monotonic() < deadline:
                try:
                    urllib.request.urlopen(f"http://127.0.0.1:{port}{probe}", timeout=1).close()
                except OSError:
                    time.sleep(0.1)
                    continue
                yield port
                return
        finally:
            server.terminate()
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
    with open(log_path, encoding="utf-8") as log:
        sys.exit(f"{make_command(0)[0]} did not answer on a loopback port:\n{log.read()}")


@contextlib.contextmanager
def monitoring(work, textfiles, rules):
    """node_exporter over TEXTFILES and Prometheus scraping it every second and evaluating
    RULES, both on free loopback ports with their storage and logs in WORK (exporter.log,
    prometheus.log); yields the address of Prometheus' HTTP API and ends both after."""
    exporter = serving(lambda port: [
        EXPORTER, f"--web.listen-address=127.0.0.1:{port}", "--collector.disable-defaults",
        "--collector.textfile", f"--collector.textfile.directory={textfiles}"],
        "/metrics", os.path.join(work, "exporter.log"))
    with exporter as exporter_port:
        config = os.path.join(work, "prometheus.yml")
        with open(config, "w", encoding="utf-8") as out:
            out.write(f"""global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - {rules}
scrape_configs:
  - job_name: node
    static_configs:
      - targets: ["127.0.0.1:{exporter_port}"]
""")
        prometheus = serving(lambda port: [
            PROMETHEUS, f"--config.file={config}", f"--storage.tsdb.path={work}/data",
            f"--web.listen-address=127.0.0.1:{port}"],
            "/-/ready", os.path.join(work, "prometheus.log"))
        with prometheus as port:
            yield f"http://127.0.0.1:{port}/api/v1"


def alerts_seen(api):
    """(alertname, station, alarm or "", state) of every alert Prometheus holds. The alarm's
    alert fires 30 s after it is pending, so its state depends on how soon the test looks."""
    found = set()
    for alert in get_json(f"{api}/alerts")["data"]["alerts"]:
        labels = alert["labels"]
        state = alert["state"]
        if labels["alertname"] == "TrevoloStationAlarm":
            state = "pending or firing"
        found.add((labels["alertname"], labels.get("station", ""), labels.get("alarm", ""), state))
    return found


RULES = ("TrevoloStationAlarm", "TrevoloMetricsStale", "TrevoloStationSilent")
EXPECTED = {
    ("TrevoloMetricsStale", "hall", "", "firing"),
    ("TrevoloStationSilent", "hall", "", "firing"),
    ("TrevoloStationAlarm", "hall", "drive", "pending or firing"),
    ("TrevoloStationAlarm", "tower", "silence", "pending or firing"),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rules", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="trevolo-rules-") as work:
        textfiles = os.path.join(work, "textfile")
        os.mkdir(textfiles)
        now = time.time()
        off = {"silence": 0, "amplitude": 0, "drive": 0}
        station_file(textfiles, "hall", {**off, "drive": 1}, now - HOUR, now - HOUR)
        station_file(textfiles, "crypt", off, now, now)
        station_file(textfiles, "tower", {**off, "silence": 1}, now - HOUR, now - HOUR)
        rules = os.path.join(work, "trevolo2212-report.rules.yml")
        shutil.copyfile(args.rules, rules)

        with monitoring(work, textfiles, rules) as api:
            # Every input is there from the first scrape: the whole set comes at one
            # evaluation, and stays. Two evaluations more show that nothing else comes.
            deadline = time.monotonic() + 60
            seen = alerts_seen(api)
            while seen != EXPECTED and time.monotonic() < deadline:
                time.sleep(0.5)
                seen = alerts_seen(api)
            time.sleep(2.5)
            seen = alerts_seen(api)
            health = {rule["name"]: (rule["health"], rule.get("lastError", ""))
                      for group in get_json(f"{api}/rules")["data"]["groups"]
                      for rule in group["rules"]}
    if health != {name: ("ok", "") for name in RULES}:
        sys.exit(f"the rules as Prometheus evaluates them: {health}")
    if seen != EXPECTED:
        sys.exit("alerts in Prometheus:\n  missing: %s\n  unexpected: %s"
                 % (sorted(EXPECTED - seen), sorted(seen - EXPECTED)))
    for alert in sorted(seen):
        print("as expected:", " ".join(part for part in alert if part))


if __name__ == "__main__":
    main()
