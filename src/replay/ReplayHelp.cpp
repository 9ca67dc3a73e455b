// --help of trevolo2212-replay, which doubles as its manual. The option lines come from the
// option table (ReplayOptions.cpp); the rest is here.
#include "OptionTable.h"
#include "ReplayOptions.h"

namespace trevolo {
namespace {

// Before the option lines.
constexpr char kIntroduction[] =
    R"(Replay pendulum logs without a window, exactly as one run of the Trevolo_2212
window would replay them, and write the block averages as CSV and the line graph
as a PNG image.

The logs are read in the order given, starting from the state of a freshly
started program: marker lines ("*" in column 22) are skipped, only the first 255
characters of a line count, and a block still open at the end of a log goes on
with the next one. A LOG of "-" is standard input.

Options:
)";

// After the option lines.
constexpr char kDescription[] = R"(
Without --csv, --png and --show the rows go to standard output.

The CSV starts with a header row. Each row holds: File (the log as named on the
command line), Line (the number within that log of the line that closed the
block, marker lines counted), Hour (of that line), the nine block averages
AvTPassCenter, AvAPeakCenter, AvTPassRim_1, AvAPeakRim_1, AvTPassRim_2,
AvAPeakRim_2, AvEllipseShortAxis_mm, AvPrecessionAngle_Degrees,
AvDrivePulseWidth, then PrecessionSpeed, AvPrecessionSpeed, and the samples the
graph stored for the block, Trace_1 to Trace_11. Numbers always use "." as the
decimal point and carry enough digits to read back to exactly the same double;
"inf", "-inf" and "nan" stand for infinite and not-a-number values.

The image is (N + 10) x 370 pixels for a width of N points: 1810 x 370 by
default and 1010 x 370 with --narrow, pixel for pixel the window's graph after
the same replay; other widths are drawn by the same code and rules. If no block
closed, it shows the empty grid.

Without --follow, --width all writes the rows only once the number of blocks is
known: to a file as usual (it takes the place of the earlier one at the end),
but to standard output, a terminal, a pipe or a device they are held back until
the last log is read.

An output that is the same file as a log, the parameter file or the other
output (under another name, through a link, or as standard output) is refused
with exit status 2 before anything is read or written. So is one that leads
through a symbolic link in a sticky folder anyone may write (/tmp) that belongs
to neither you nor the folder's owner: anyone could have planted it there.

A file output is written beside its final name and renamed over it only when
the run succeeded, so a failed or interrupted run (an output that cannot be
written, a full disk, Ctrl+C) leaves the earlier file as it was and no fresh
file behind. A log that cannot be read is no failure of the outputs: they hold
the other logs. Standard output, terminals, pipes and devices are written as
the rows come.

The picture is drawn offscreen: it needs no display, and the variables
by which Qt lets a caller choose the platform, scaling, font resolution or
rendering, theme or plugins (QT_QPA_PLATFORM, QT_SCALE_FACTOR, QT_FONT_DPI,
QT_QPA_PLATFORMTHEME, FONTCONFIG_FILE, ...) are ignored, so the picture is the
same in every environment. Only with --follow --show is it drawn by the window,
on the user's platform; the screen's scale and font resolution still leave it
as it is, but a font setting of the environment (QT_QPA_FONTDIR,
FONTCONFIG_FILE) then reaches it as it reaches the window.

The window of --show holds nothing but the graph, the same pixels as the PNG,
titled with the version and the last (or followed) log's name. A graph wider
than the screen scrolls sideways: the window starts at the newest blocks and
stays with them until you scroll away, and follows them again from the right
end. Home and End go to either end, Left, Right and the wheel scroll a little,
Page Up and Page Down by the window's width; Escape or Ctrl+Q closes the
window, and the command ends with the status of the run. The window needs a
display (DISPLAY with an X server that answers, or WAYLAND_DISPLAY, or a
QT_QPA_PLATFORM that needs none); without one the command says so and ends with
status 1, its outputs written all the same. Without --follow the PNG is drawn
before the window opens, offscreen as always; with --follow the window opens
before the first log (no display: status 1 before any output is touched), shows
the graph as blocks close (at most once a frame), and closing it stops the
command as SIGINT does.

While the logs are read, a progress line (logs done, lines per second) is shown
on standard error when that is a terminal.

Following a station (--follow): the logs are replayed as above, then the last
LOG is kept open and every line appended to it is replayed as it arrives. A
line counts once its line end has arrived (a CR at the current end is a whole
line end; an LF that comes next belongs to it); a last line still without one
is held back. When a file named *.log appears in the folder of the followed log
and its name sorts after the followed one (byte order, as date-stamped names
do), the followed log is finished and the new one is followed from its start,
as if it had been named next on the command line; the command's own outputs are
never followed. A log that gets shorter than what was read is reported and read
again from its start, the blocks going on as between two logs; a log that is
removed is reported, and the command waits for a newer one. A last line without
its line end gets 3 s to be finished before a newer log takes over. A copy
renamed over the followed log that begins with what was read is read on where
the reading was. Standard input ends at its end. SIGINT (Ctrl+C) or SIGTERM ends the reading at a line boundary; a
held line is then replayed as at the end of a file, so following and stopping
gives the rows and the picture of a plain replay of the same bytes. The command
then writes its outputs and exits with status 0. An output that cannot be
written while following is said once, and once more when it is written again;
the following goes on, the CSV takes the rows that waited later, and a picture
is tried again when the next one is due, or at each --every while the log is
silent. Waiting for the station costs no
processor time.
While following, the CSV is written in place as it grows: the rows written so
far go out whenever the reader has caught up with the writer, before it waits,
so `tail -f` shows each row as soon as its block closes and nothing more is to
be read. The PNG is put in place in one step (written beside and renamed) at
most once every --every seconds, only when a block closed since the last
picture, and once more at the end; with --png - only the last picture is
written. The progress line names the followed log, its lines and blocks, and
"waiting" while nothing arrives. With --width all the picture grows as blocks
close; past 100000 blocks it says so once and keeps the newest 100000.

Exit status:
  0  every log was replayed and every output written
  1  a log could not be read (it is reported with its name, and the other logs
     are still replayed), the parameter file or an output file failed,
     --width all met more than 100000 blocks (without --follow), or the window
     of --show could not be opened
  2  wrong usage (--every without --follow, or an --every that is not a number
     of seconds above 0), or an output that is also an input
)";

}  // namespace

// Joins four parts in reading order: the usage line, the introduction, the option lines and the
// long description. Only the option lines are generated, from the same table that
// ManualOptions.cpp prints for the manual page, so an option's own text is changed in the table
// and reaches both. The prose around them is fixed text and repeats values held in code: 1810 x
// 370 is the default width of 1800 points in ReplaySettings plus 10, and the 100000 blocks stand
// beside the kMaxPoints that ReplayCommand.cpp formats into its messages. Whoever changes such a
// value has to change the prose by hand.
std::string HelpText() {
  // The option table is built over an options object even where just its texts are wanted. No
  // command line is parsed in this function, so nothing here reads the object afterwards. As a
  // named local it outlives the temporary table made in the return statement, which would matter
  // to a table that refers to its options.
  ReplayOptions unused;
  // The first literal is turned into a std::string because + cannot join two plain character
  // arrays; working from the left, each further part is then appended to a string. The line breaks
  // between the parts are shared out between them: kIntroduction starts with its first word, so
  // the "\n" after "LOG..." is what ends the usage line, and it closes with "Options:" and a line
  // end, so the option lines begin on a line of their own. kDescription opens with a line end,
  // which gives a blank line before it provided the option lines end with one too.
  return std::string("Usage: ") + kReplayCommandName + " [OPTION]... LOG...\n" + kIntroduction +
         ReplayOptionTable(unused).OptionsHelp() + kDescription;
}

}  // namespace trevolo
