#!/usr/bin/env python3
"""The include check on small trees of its own: it passes a tree whose arrows point down and
names the file, line and include of each fault it must find."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_layers.py")

# A tree whose every include runs down: each case adds a file to it.
GOOD_TREE = {
    "src/core/LogReader.h": "#pragma once\n#include <string>\n",
    "src/core/LogReader.cpp": '#include "LogReader.h"\n',
    "src/display/TraceStore.h": '#include "LogReader.h"\n',
    "src/display/LineGraph.h": '#include "TraceStore.h"\n#include <QImage>\n',
    "src/gui/MainWindow.h": '#include "LineGraph.h"\n#  include "LogReader.h"  // the reader\n',
    "src/report/engine/StationReport.h": '#include "LogReader.h"\n',
    "src/report/writers/Answer.h": '#include "StationReport.h"\n',
    "src/replay/Replay.h": '#include "TraceStore.h"\n#include "GeneratedTable.h"\n',
}

CASES = [
    # name, added file, its text, what the message must say (None: the tree passes)
    ("down only", "src/report/command/main.cpp", '#include "Answer.h"\n', None),
    ("a folder inside a room's folder by its own line", "src/replay/qt/Picture.cpp",
     '#include "LineGraph.h"\n', None),
    ("a folder inside a room's folder", "src/report/engine/fit/Solve.h", '#include "Answer.h"\n',
     'src/report/engine/fit/Solve.h:1: #include "Answer.h" runs from report/engine to report/writers'),
    ("core includes the window", "src/core/Formats.h", '#include <cmath>\n#include "MainWindow.h"\n',
     'src/core/Formats.h:2: #include "MainWindow.h" runs from core to gui'),
    ("engine includes a writer", "src/report/engine/Alarms.cpp", '#include "Answer.h"\n',
     'src/report/engine/Alarms.cpp:1: #include "Answer.h" runs from report/engine to report/writers'),
    ("replay reaches the drawing", "src/replay/Csv.cpp", '#include "LineGraph.h"\n',
     'src/replay/Csv.cpp:1: #include "LineGraph.h" runs from replay to display/qt'),
    ("the store reaches the drawing", "src/display/TraceStore.cpp", '#include "LineGraph.h"\n',
     '#include "LineGraph.h" runs from display/store to display/qt'),
    ("side rooms", "src/report/writers/Page.cpp", '#include "TraceStore.h"\n',
     'runs from report/writers to display/store'),
    ("a path to a higher room", "src/core/Probe.cpp", '#include "../gui/MainWindow.h"\n',
     'src/core/Probe.cpp:1: #include "../gui/MainWindow.h" runs from core to gui'),
    ("a folder of no room", "src/toolkit/FramePacer.h", '#include "LogReader.h"\n',
     "src/toolkit/FramePacer.h is in no room"),
    ("a name of two files", "src/gui/LogReader.h", "#pragma once\n",
     'src/display/TraceStore.h:1: #include "LogReader.h" could be any of'),
]


def RunCheck(root):
    return subprocess.run([sys.executable, CHECK, "--root", root, "--strict"],
                          capture_output=True, text=True)


class IncludeLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, path, text, message in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for relative, content in {**GOOD_TREE, path: text}.items():
                    os.makedirs(os.path.join(root, os.path.dirname(relative)), exist_ok=True)
                    with open(os.path.join(root, relative), "w") as out:
                        out.write(content)
                result = RunCheck(root)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(", 0 wrong", result.stdout)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(message, result.stderr)

    def test_map_counts_the_arrows(self):
        with tempfile.TemporaryDirectory() as root:
            for relative, content in GOOD_TREE.items():
                os.makedirs(os.path.join(root, os.path.dirname(relative)), exist_ok=True)
                with open(os.path.join(root, relative), "w") as out:
                    out.write(content)
            result = subprocess.run([sys.executable, CHECK, "--root", root, "--strict", "--map"],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            lines = [line.split() for line in result.stdout.splitlines()]
            self.assertIn(["gui", "->", "display/qt", "1"], lines)
            self.assertIn(["gui", "->", "core", "1"], lines)
            self.assertIn(["report/writers", "->", "report/engine", "1"], lines)
            self.assertIn("GeneratedTable.h", result.stdout)


if __name__ == "__main__":
    unittest.main()
