#!/usr/bin/env python3
"""The log generator from the outside: --help prints its usage, its manual page and its help
name every option its parser knows, and --per-day into a missing folder says so.

  tests/docs/loggen_options.py LOGGEN OPTIONS_SOURCE MANUAL_PAGE
"""
import os
import re
import subprocess
import sys
import tempfile


def main():
    loggen, source, manual = sys.argv[1:4]
    failures = []
    # The long options of the parser's table: {"name", argument, nullptr, 'c'}.
    with open(source, encoding="utf-8") as f:
        options = re.findall(r'\{"([a-z0-9-]+)",\s*(?:required|no)_argument', f.read())
    if len(options) < 10:
        failures.append(f"found only {options} in {source}")
    options.append("help")

    run = subprocess.run([loggen, "--help"], capture_output=True, text=True)
    if run.returncode != 0 or not run.stdout.startswith("usage:") or run.stderr:
        failures.append(f"--help: status {run.returncode}, stderr {run.stderr!r}")
    with open(manual, encoding="utf-8") as f:
        page = f.read()
    for name in options:
        if not re.search(rf"--{re.escape(name)}\b", run.stdout):
            failures.append(f"--help does not name --{name}")
        # troff writes the option's hyphens as \-.
        troff = "\\fB" + ("--" + name).replace("-", "\\-") + "\\fR"
        if troff not in page:
            failures.append(f"the manual page does not name --{name}")

    with tempfile.TemporaryDirectory() as tmp:
        missing = os.path.join(tmp, "no-such-folder")
        run = subprocess.run([loggen, "--hours", "1", "--per-day", missing],
                             capture_output=True, text=True)
        if run.returncode != 1 or missing not in run.stderr or \
                "No such file or directory" not in run.stderr:
            failures.append(f"--per-day into a missing folder: status {run.returncode}, "
                            f"stderr {run.stderr!r}")
        if os.path.exists(missing):
            failures.append("--per-day made the missing folder")

    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(options)} options checked, {len(failures)} failing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
