/*
 * Scans the raw argument list for two exact words and writes the reply to the stream it is given.
 * main calls the scan first, before the display is probed and before QApplication exists, so both
 * replies work on a machine without a display. The help reply is assembled afresh at each call
 * from literal text, the version string and the examples folder.
 */
#include "ProgramStart.h"

#include <cstring>

#include "Version.h"

namespace trevolo {

// The caller tests whether a value is there, not what it is: a returned 0 still counts as an
// answer and ends main, while an empty result lets the start go on.
std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv, std::ostream& out) {
  // Starts at 1 because argv[0] is the program's name. With "foo --version --help", foo matches
  // nothing, --version is answered at i = 2, and --help is never looked at.
  for (int i = 1; i < argc; ++i) {
    // The whole word has to match: "--help=x" or "--hel" falls through to the window like any
    // other argument.
    if (std::strcmp(argv[i], "--help") == 0) {
      out << WindowHelpText();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      // The line end is added here, whereas the help text brings its own.
      out << VersionString << '\n';
      return 0;
    }
  }
  return std::nullopt;
}

std::string WindowHelpText() {
  std::string text = "Usage: trevolo2212 [--help | --version]\n\n";
  text += VersionString;
  // A raw literal: its line breaks, indentation and quotes reach the user as typed, and a closing
  // parenthesis directly before a double quote would end it. The leading space parts the version
  // string from "replays". Sizes, factors and trace numbers are plain text, so a change to the
  // behaviour they describe has to be repeated here by hand.
  text += R"( replays the measurement logs of a driven pendulum
whose swing plane precesses as an eleven-trace scrolling line graph, in one
window. Everything is chosen in the window: Open picks the logs, Compression
says how many lines make one sample, Process replays them. It takes no other
options; arguments other than these two are ignored.

  --help      show this help and exit
  --version   show the version and exit

Files, in the folder the window is started in (from the desktop's menu:
~/.local/share/trevolo2212, or trevolo2212 inside $XDG_DATA_HOME when that is
an absolute folder):
  Parameters.txt      scales and offsets of traces 2 to 11; read at start and
                      by Read, written by Save and when the program ends
  Parameters.txt.bak  a parameter file that could not be read, kept by the
                      next save
  LastPath            the folder of the last chosen logs

A log line: a time stamp (characters 1-21; "*" as the 22nd makes a marker
line, skipped), then from the 24th eleven comma-separated integers. What the
window and trevolo2212-replay make of them, and what trevolo2212-report reads:
  field  holds            window, replay       report
  stamp  time stamp       trace 1 (hour)       the line's time
  1      status bits      trace 11 (Drive)     drive_pulse_width
  2      TPassCenter      trace 2              t_pass_center
  3      TPassCenterDiff  read past            read past
  4      APeakCenter      trace 3              a_center
  5      TPassRim_1       trace 4              read past
  6      APeakRim_1       trace 5              a_rim_1
  7      TPassRim_2       trace 6              read past
  8      APeakRim_2       trace 7              a_rim_2
  9      rim amplitude    read past            read past
  10     ellipse axis     trace 8              ellipse_mm
  11     angle, degrees   traces 9 and 10      rate, direction
Speed (trace 10) is the change of the block's average angle from the previous
block's, in degrees per block, smoothed (0.3 of the newest, 0.7 of the speed
before). Drive (trace 11) is 10 for status bit 0x100, plus 20 for 0x200, plus
40 for 0x1000: 0 to 70, averaged over the block.

The window opens 1820 pixels wide at left 893, top 18, moved in as far as the
screen needs. On a screen narrower than that (1366 pixels, say) it opens at
the left edge with its right part off the screen; unchecking WideScreen gives
a window 1020 pixels wide, which fits.

SIGTERM, SIGHUP and SIGINT, the window destroyed by another program, and its
display gone (the X server ended) end it as its close does: Parameters.txt is
written and the status is 0; with the display gone and the file unwritable,
one line on standard error says why and the status is 1. Started in the
background by a script without job control, it inherits SIGINT ignored and
keeps it so (see WHAT ENDS IT in the manual).
Without a display the window cannot open: trevolo2212 then says so on standard
error and ends with status 1.

Example logs and their Parameters.txt: )";
  // Appended between two literals, since a macro is not expanded inside one.
  text += TREVOLO_EXAMPLES_DIR;
  // The line break that opens this literal ends the line with the folder's path.
  text += R"(
(copy them into a folder of your own and start trevolo2212 there).

Companion commands, for the same logs without a window (each has its manual):
  trevolo2212-replay  replays to CSV and PNG, follows a log as it is written
  trevolo2212-report  the station report: how well the logs keep Foucault's
                      law (summary, CSV, JSON, a web page)
Manual: man trevolo2212
)";
  return text;
}

}  // namespace trevolo
