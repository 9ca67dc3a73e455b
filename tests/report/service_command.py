#!/usr/bin/env python3
"""The command line the example unit starts, for a station's environment file.

  service_command.py --unit UNIT --conf CONF --instance NAME --words FILE [--report REPORT]
                     [--change SED --expect-problem REGEX]

Reads the unit's ExecStart= as systemd reads it (systemd.syntax(7): a line that ends in a
backslash goes on in the next, the backslash a blank; systemd.service(5): "$$" is "$",
"%i" the instance), and CONF as systemd reads an EnvironmentFile= (systemd.exec(5)),
then runs the unit's /bin/sh with exactly that environment and the report replaced by a
program that writes down its arguments; they must be the lines of FILE, one word a line
(its last one the logs' wildcard, as the shell expands it here). With REPORT, the real
command's parser must take them too (with --help added, so that nothing is followed).

Only the forms both rules agree on are read: an ExecStart= of the form /bin/sh -c '...'
with no other quote, no backslash, no "$" but "$$" and no "%" but "%i" in it (so systemd
substitutes nothing in the script), and environment lines NAME=word or NAME='text'; any
other form is a problem, never a guess. --change applies SED to the unit first, to see the
check fail (--expect-problem).
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

PROGRAM = "/usr/bin/trevolo2212-report"


def exec_start(unit_text):
    """The value of the [Service] section's ExecStart=, its lines joined as systemd does."""
    lines, joined = unit_text.split("\n"), []
    pending = None
    for line in lines:
        if pending is not None and line.lstrip().startswith(("#", ";")):
            continue  # a comment within a continued line is left out
        line = line if pending is None else pending + line
        if line.endswith("\\"):
            pending = line[:-1] + " "
            continue
        pending = None
        joined.append(line)
    section, found = None, []
    for line in joined:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            section = stripped
        elif section == "[Service]" and stripped.startswith("ExecStart="):
            found.append(stripped[len("ExecStart="):])
    return found


def script_of(value, instance, problems):
    match = re.fullmatch(r"/bin/sh -c '([^'\\]*)'", value)
    if not match:
        problems.append(f"ExecStart= is not /bin/sh -c '...' without another quote or a "
                        f"backslash: {value}")
        return None
    script = match.group(1)
    if re.search(r"%(?!i)", script):
        problems.append("a specifier other than %i in the script")
    if "$" in script.replace("$$", ""):
        problems.append("a \"$\" that systemd would substitute: only \"$$\" passes the shell a \"$\"")
    if not script.startswith("exec " + PROGRAM + " "):
        problems.append(f"the script does not exec {PROGRAM}")
    return script.replace("%i", instance).replace("$$", "$")


def environment_file(text, problems):
    """NAME=word and NAME='text' lines, as systemd.exec(5) reads them."""
    env = {}
    for number, line in enumerate(text.split("\n"), 1):
        stripped = line.strip()
        if not stripped or stripped.startswith(("#", ";")) or "=" not in stripped:
            continue
        name, value = stripped.split("=", 1)
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            problems.append(f"line {number}: no variable name: {name!r}")
            continue
        value = value.strip()
        quoted = re.fullmatch(r"'([^']*)'", value)
        if quoted:
            env[name] = quoted.group(1)
        elif re.search(r"[\s'\"\\]", value):
            problems.append(f"line {number}: a value this check does not read as systemd does "
                            f"(blanks, quotes or backslashes outside single quotes): {value}")
        else:
            env[name] = value
    return env


def words_run(script, env):
    """The arguments the script hands the report, through a program that writes them down."""
    with tempfile.TemporaryDirectory() as folder:
        record = os.path.join(folder, "words")
        fake = os.path.join(folder, "report")
        with open(fake, "w", encoding="utf-8") as f:
            f.write('#!/bin/sh\nfor w in "$@"; do printf "%s\\0" "$w"; done >"$WORDS"\n')
        os.chmod(fake, 0o700)
        run_env = {"PATH": "/usr/bin:/bin", "WORDS": record, **env}
        run = subprocess.run(["/bin/sh", "-c", script.replace(PROGRAM, fake, 1)], env=run_env,
                             cwd=folder, capture_output=True, text=True)
        if run.returncode != 0 or not os.path.exists(record):
            return None, f"the script failed ({run.returncode}): {run.stderr.strip()}"
        with open(record, encoding="utf-8") as f:
            return f.read().split("\0")[:-1], None


def parser_problems(report, words):
    if "--timezone" in words and "--timezone" not in subprocess.run(
            [report, "--help"], capture_output=True, text=True).stdout:
        print("not checked by the command's parser: this build has no --timezone")
        return []
    # --help first: after "--" every word is a log.
    run = subprocess.run([report, "--help", *words], capture_output=True, text=True)
    if run.returncode != 0:
        return [f"the command refuses the words ({run.returncode}): {run.stderr.strip()}"]
    return []


def problems_of(unit_text, conf_text, instance, expected, report):
    problems = []
    values = exec_start(unit_text)
    if len(values) != 1:
        return [f"{len(values)} ExecStart= lines"]
    script = script_of(values[0], instance, problems)
    env = environment_file(conf_text, problems)
    if script is None or problems:
        return problems
    words, failure = words_run(script, env)
    if failure:
        return [failure]
    # The unit's wildcard, as the shell expands it on this machine.
    *expected, last = expected
    matches = sorted(glob.glob(last)) if "*" in last else []
    expected += matches or [last]
    if words != expected:
        problems.append(f"the report gets {words}, not {expected}")
    if report:
        problems += parser_problems(report, words)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--unit", required=True)
    parser.add_argument("--conf", required=True)
    parser.add_argument("--instance", required=True)
    parser.add_argument("--report")
    parser.add_argument("--change")
    parser.add_argument("--expect-problem")
    parser.add_argument("--words", required=True)
    args = parser.parse_args()
    with open(args.words, encoding="utf-8") as f:
        expected = f.read().split("\n")[:-1]
    with open(args.unit, encoding="utf-8") as f:
        unit_text = f.read()
    if args.change:
        changed = subprocess.run(["sed", args.change], input=unit_text, capture_output=True,
                                 text=True, check=True).stdout
        if changed == unit_text:
            print("the change did not apply")
            return 1
        unit_text = changed
    with open(args.conf, encoding="utf-8") as f:
        conf_text = f.read()
    problems = problems_of(unit_text, conf_text, args.instance, expected, args.report)
    if args.expect_problem:
        wanted = re.compile(args.expect_problem)
        for problem in problems:
            if wanted.search(problem):
                print("failed as expected:", problem)
                return 0
        print("expected a problem matching", args.expect_problem, "saw:", problems or "none")
        return 1
    for problem in problems:
        print("problem:", problem)
    if not problems:
        print(f"{os.path.basename(args.unit)} with {os.path.basename(args.conf)} starts the "
              f"report with the words expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
