#!/usr/bin/env python3
"""Holds the outputs that tests/golden/outputs.sh wrote to the goldens.

    check.py OUT            compare OUT with hashes.txt (and expected/ where they differ)
    check.py OUT --update   make OUT the goldens

Every output must have the hash of hashes.txt: byte for byte what the goldens were made
from, but for the page's "Made ... on ... UTC" line, which holds the time of the run.
Only the figures of the joint fit of the direction terms and the ellipse may move in their
last digits with another least-squares solve: where an output of the report differs, its
full copy in expected/ is compared figure by figure, those of the fit within a relative
1e-9 and every other figure and every other character exactly. The JSON is compared as
parsed values, so its number spelling may change.
"""
import csv
import hashlib
import io
import json
import math
import re
import shutil
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
HASHES = HERE / "hashes.txt"
EXPECTED = HERE / "expected"
MADE = re.compile(rb'(<p class="made">Made by .*?) on \d{4}-\d\d-\d\d \d\d:\d\d UTC')
# The figures of the fit: JSON keys, CSV columns and metric names that hold them.
FIT_WORDS = ("ellipse", "azimuth", "airy", "corrected", "direction_")
REL = 1e-9


def masked(path):
    data = path.read_bytes()
    if path.suffix == ".html":
        data = MADE.sub(rb"\1 on (time of the run)", data)
    return data


def digest(path):
    return hashlib.sha256(masked(path)).hexdigest()


def of_fit(name):
    return any(w in name for w in FIT_WORDS)


def close(a, b, fit):
    if a == b:
        return True
    return fit and math.isclose(a, b, rel_tol=REL, abs_tol=0.0)


def compare_json(a, b, path, fit, problems):
    fit = fit or of_fit(path)
    if isinstance(a, dict) and isinstance(b, dict):
        if a.keys() != b.keys():
            problems.append(f"{path}: keys {sorted(a)} != {sorted(b)}")
            return
        for k in a:
            compare_json(a[k], b[k], f"{path}/{k}", fit, problems)
    elif isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            problems.append(f"{path}: {len(a)} items != {len(b)}")
            return
        for i, (x, y) in enumerate(zip(a, b)):
            compare_json(x, y, f"{path}[{i}]", fit, problems)
    elif isinstance(a, bool) or isinstance(b, bool) or not isinstance(a, (int, float)) \
            or not isinstance(b, (int, float)):
        if a != b:
            problems.append(f"{path}: {a!r} != {b!r}")
    elif not close(float(a), float(b), fit):
        problems.append(f"{path}: {a!r} != {b!r}")


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def compare_cells(a, b, fit, where, problems):
    x, y = number(a), number(b)
    if x is not None and y is not None:
        if not close(x, y, fit):
            problems.append(f"{where}: {a} != {b}")
    elif a != b:
        problems.append(f"{where}: {a!r} != {b!r}")


def compare_text(kind, got, want, problems):
    if kind == ".json":
        compare_json(json.loads(got), json.loads(want), "", False, problems)
    elif kind == ".csv":
        rows_got = list(csv.reader(io.StringIO(got)))
        rows_want = list(csv.reader(io.StringIO(want)))
        if len(rows_got) != len(rows_want) or rows_got[:1] != rows_want[:1]:
            problems.append("rows or header differ")
            return
        header = rows_want[0]
        for r, (g, w) in enumerate(zip(rows_got[1:], rows_want[1:]), 2):
            if len(g) != len(w):
                problems.append(f"row {r}: {len(g)} cells != {len(w)}")
                continue
            for c, (x, y) in enumerate(zip(g, w)):
                name = header[c] if c < len(header) else str(c)
                compare_cells(x, y, of_fit(name), f"row {r} {name}", problems)
    elif kind == ".prom":
        lines_got, lines_want = got.splitlines(), want.splitlines()
        if len(lines_got) != len(lines_want):
            problems.append("line counts differ")
            return
        for n, (g, w) in enumerate(zip(lines_got, lines_want), 1):
            if g.startswith("#") or w.startswith("#") or " " not in g or " " not in w:
                if g != w:
                    problems.append(f"line {n}: {g!r} != {w!r}")
                continue
            gn, gv = g.rsplit(" ", 1)
            wn, wv = w.rsplit(" ", 1)
            if gn != wn:
                problems.append(f"line {n}: {gn} != {wn}")
            else:
                compare_cells(gv, wv, of_fit(gn), gn, problems)
    elif got != want:
        problems.append("text differs")


def main():
    out = Path(sys.argv[1])
    update = "--update" in sys.argv[2:]
    files = sorted(p for p in out.iterdir() if p.is_file())
    if update:
        HASHES.write_text("".join(f"{digest(p)}  {p.name}\n" for p in files))
        if EXPECTED.exists():
            shutil.rmtree(EXPECTED)
        EXPECTED.mkdir()
        for p in files:
            if p.name.startswith("report-") and p.suffix in (".json", ".csv", ".prom", ".stdout"):
                shutil.copy(p, EXPECTED / p.name)
        print(f"goldens made of {len(files)} outputs")
        return 0
    want = {}
    for line in HASHES.read_text().splitlines():
        h, name = line.split("  ", 1)
        want[name] = h
    failures = []
    for name in sorted(set(p.name for p in files) - set(want)):
        failures.append(f"{name}: an output the goldens do not have")
    same = near = 0
    for name, h in sorted(want.items()):
        path = out / name
        if not path.exists():
            failures.append(f"{name}: missing")
            continue
        if digest(path) == h:
            same += 1
            continue
        full = EXPECTED / name
        if not full.exists():
            failures.append(f"{name}: differs from its golden")
            continue
        problems = []
        compare_text(path.suffix, path.read_text(), full.read_text(), problems)
        if problems:
            failures.append(f"{name}: " + "; ".join(problems[:10]))
        else:
            near += 1
            print(f"{name}: bytes differ, every figure as the golden's (the fit's within {REL})")
    for f in failures:
        print("FAIL", f)
    print(f"{same} outputs byte-equal, {near} equal in their figures, {len(failures)} failing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
