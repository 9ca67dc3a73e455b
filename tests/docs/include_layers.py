#!/usr/bin/env python3
"""The rooms of the code and the includes between them.

Every #include "..." of src/ and tools/ is placed: the file that includes is in one room,
the file it names is in another (or the same), and the arrow between the two rooms must be
one the table below allows. A wrong arrow fails the check, named by file, line and include.

    tests/docs/include_layers.py [--root DIR]           the check (exit 1 on a wrong arrow)
    tests/docs/include_layers.py [--root DIR] --map     the rooms and the arrows, counted
    tests/docs/include_layers.py --strict               the check without the known faults

An include is found as the compiler finds it here: beside the including file first, then the
one file of src/ or tools/ whose path ends in the name (our include folders are the rooms'
folders). A name that no file of src/ or tools/ ends in (a generated header, a system header
written with quotes) is outside the rooms and not checked; --map lists such names.
"""
import argparse
import fnmatch
import os
import re
import sys

# The rooms, highest first. A file belongs to the room of the most precise pattern it
# matches (the pattern with the most characters that are not wildcards), so a file named
# outright wins over its folder's "**". A pattern's parts match a path's parts one by one;
# "**" as the last part matches everything in the folder and below it. A room sees its own
# files and the rooms it names.
#  room              files                                             sees
ROOMS = [
    ("main",           ["src/main.cpp"],                                 ["gui", "display/qt", "display/store", "core"]),
    ("gui",            ["src/gui/**"],                                   ["qtkit", "display/qt", "display/store", "core"]),
    ("replay/program", ["src/replay/main.cpp"],                          ["replay/qt", "replay", "core"]),
    ("replay/qt",      ["src/replay/qt/**"],                             ["replay", "qtkit", "display/qt", "display/store", "core"]),
    ("replay",         ["src/replay/**"],                                ["command", "display/store", "core"]),
    ("report/command", ["src/report/command/**"],                        ["report/writers", "report/engine", "command", "core"]),
    ("report/writers", ["src/report/writers/**"],                        ["report/engine", "core"]),
    ("report/engine",  ["src/report/engine/**"],                         ["core"]),
    ("command",        ["src/command/**"],                               ["core"]),
    ("qtkit",          ["src/qtkit/**"],                                 ["core"]),
    ("display/qt",     ["src/display/**"],                               ["display/store", "core"]),
    ("display/store",  ["src/display/TraceStore.*"],                     ["core"]),
    ("tools",          ["tools/**"],                                     ["core"]),
    ("core",           ["src/core/**"],                                  []),
]

# Known wrong arrows that another change is removing: (including file, include as written).
# Each is reported but does not fail the check; one that is gone fails it, so that its line
# is removed here with the fix.
KNOWN_BEING_FIXED = []

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc", ".ipp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def PatternPrecision(pattern):
    return sum(1 for c in pattern if c not in "*?[]")


def PatternMatches(pattern, path):
    want, have = pattern.split("/"), path.split("/")
    if want[-1] == "**":
        want = want[:-1]
        if len(have) <= len(want):
            return False
        have = have[:len(want)]
    elif len(want) != len(have):
        return False
    return all(fnmatch.fnmatchcase(h, w) for h, w in zip(have, want))


def RoomOf(path):
    best = None
    for name, patterns, _ in ROOMS:
        for pattern in patterns:
            if PatternMatches(pattern, path):
                precision = PatternPrecision(pattern)
                if best is None or precision > best[0]:
                    best = (precision, name)
    return best[1] if best else None


def SourceFiles(root):
    files = []
    for top in ("src", "tools"):
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return files


def Resolve(including, written, files):
    """The file of the tree an include names, None outside the tree, or a list if several."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), written)).replace(os.sep, "/")
    if beside in files:
        return beside
    tail = "/" + os.path.normpath(written).replace(os.sep, "/").lstrip("./")
    candidates = [f for f in files if ("/" + f).endswith(tail)]
    if not candidates:
        return None
    return candidates[0] if len(candidates) == 1 else candidates


def Includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            found = INCLUDE.match(line)
            if found:
                yield number, found.group(1)


def Survey(root):
    """Every include of the tree placed: arrows, faults, names outside the tree."""
    files = SourceFiles(root)
    fileSet = set(files)
    sees = {name: set(seen) for name, _, seen in ROOMS}
    roomOf, faults, arrows, outside = {}, [], {}, set()
    for path in files:
        roomOf[path] = RoomOf(path)
        if roomOf[path] is None:
            faults.append((path, 0, "", None, f"{path} is in no room: give its folder a line in ROOMS"))
    for path in files:
        for number, written in Includes(root, path):
            target = Resolve(path, written, fileSet)
            if target is None:
                outside.add(written)
                continue
            if isinstance(target, list):
                faults.append((path, number, written, None,
                               f'{path}:{number}: #include "{written}" could be any of '
                               + ", ".join(target)))
                continue
            source, goal = roomOf[path], roomOf[target]
            if source is None or goal is None or source == goal:
                continue
            arrow = (source, goal)
            allowed = goal in sees[source]
            entry = arrows.setdefault(arrow, [0, allowed])
            entry[0] += 1
            if not allowed:
                faults.append((path, number, written, arrow,
                               f'{path}:{number}: #include "{written}" runs from {source} to '
                               f'{goal} ({target}); {source} sees '
                               + (", ".join(sorted(sees[source])) or "nothing of ours")))
    return roomOf, arrows, faults, sorted(outside)


def PrintMap(roomOf, arrows, outside, knownArrows, failingArrows):
    counts = {}
    for room in roomOf.values():
        counts[room] = counts.get(room, 0) + 1
    order = [name for name, _, _ in ROOMS]
    width = max(len(name) for name in order)
    print("Rooms, highest first (source files):")
    for name, patterns, seen in ROOMS:
        print(f"  {name:<{width}}  {counts.get(name, 0):3d}  {' '.join(patterns)}")
    print("Includes between rooms (count; * a wrong arrow):")
    for source in order:
        for goal in order:
            if (source, goal) in arrows:
                count, allowed = arrows[(source, goal)]
                mark = ""
                if (source, goal) in failingArrows:
                    mark = "  *"
                elif (source, goal) in knownArrows:
                    mark = "  * known, being fixed"
                print(f"  {source:>{width}} -> {goal:<{width}} {count:3d}{mark}")
    if outside:
        print("Quoted includes of no file in src/ or tools/: " + ", ".join(outside))


def main():
    parser = argparse.ArgumentParser(description="Check that every include of src/ and tools/ "
                                     "runs from a room to one it may see.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."),
                        help="the checkout to read (default: the one this script is in)")
    parser.add_argument("--map", action="store_true", help="print the rooms and the arrows between them")
    parser.add_argument("--strict", action="store_true", help="count the known faults being fixed as faults")
    options = parser.parse_args()
    root = os.path.abspath(options.root)

    roomOf, arrows, faults, outside = Survey(root)
    known, failing, knownArrows, failingArrows = [], [], set(), set()
    for path, number, written, arrow, text in faults:
        if not options.strict and (path, written) in KNOWN_BEING_FIXED:
            known.append((path, written, text))
            knownArrows.add(arrow)
        else:
            failing.append(text)
            failingArrows.add(arrow)
    for path, written in KNOWN_BEING_FIXED:
        if not options.strict and not any(k[:2] == (path, written) for k in known):
            failing.append(f'{path} no longer includes "{written}" up a room: remove it from '
                           "KNOWN_BEING_FIXED")

    if options.map:
        PrintMap(roomOf, arrows, outside, knownArrows, failingArrows)
    for *_, text in known:
        print("known, being fixed: " + text)
    for text in failing:
        print(text, file=sys.stderr)
    if not options.map:
        print(f"{len(roomOf)} files in {len(ROOMS)} rooms, "
              f"{sum(count for count, _ in arrows.values())} includes between rooms, "
              f"{len(failing)} wrong")
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
