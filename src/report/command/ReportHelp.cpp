// --help of trevolo2212-report, which doubles as its manual. The option lines come from the
// option table (ReportOptions.cpp); the rest is here.
#include "OptionTable.h"
#include "ReportOptions.h"

namespace trevolo {
namespace {

// Before the option lines.
constexpr char kIntroduction[] =
    R"(Tell from a station's pendulum logs how well its swing plane keeps Foucault's
law: the mean precession rate and its 95 % interval, the rate the latitude
expects and the deviation from it, how much of the rate the swing's ellipse
makes by itself (Airy) and the rate without it, the half turn, whether the rate
depends on the swing's direction, where the station paused or its clock went
back, and the drive's health, interval by interval.

The logs are read in the order given, as the Trevolo_2212 window reads them
(marker lines skipped, only the first 255 characters of a line counted), as one
recording: a log ending at midnight and the next one starting is no pause. A LOG
of "-" is standard input. A short summary goes to standard output.

Options:
)";

// After the option lines.
constexpr char kDescription[] = R"(
Stretches and pauses: the lines of a stretch follow each other at the swing
period. More than 60 s between two data lines, or 20 times their median
interval if that is longer, is a pause; a stamp earlier than the one before is
the clock going back. Both end a stretch. The angle (field 11, whole degrees of
a plane) is unwrapped within a stretch so that consecutive changes lie within
90 degrees, never across a pause. The mean rate is the angle turned within the
stretches over the time they cover, each stretch's ends read over about ten
minutes in which the plane turns by a whole number of degrees (so that the
rounding to whole degrees does not lean them). A data line whose stamp cannot be
read is counted and left out of every figure of time.

The ellipse: the interval rates are fitted to the direction terms (twofold and
fourfold) and to P, the amplitude (field 9) times the whole short axis (field
10) in mm2, together; the slope k is fitted only where P varies independently
of the direction (at least 10 % of its variance left after fitting it to the
direction terms). Airy's slope for --length L takes A as the amplitude and B as
half the short axis: 3/8 sqrt(g/L) / L^2 * 1e-3 * 0.5e-3 * (180/pi) * 3600
deg/h per mm2. The corrected rate is the mean rate less k times P's mean over
the stretches' time. A slope_ratio near -1 means the station signs its short
axis the other way; near 2, that it logs the half axis.

The CSV has the header start,end,lines,rate_deg_per_hour,direction_deg,
ellipse_mm,a_center,a_rim_1,a_rim_2,t_pass_center,drive_pulse_width,
amplitude_mm,airy_deg_per_hour,corrected_rate_deg_per_hour and one row per
interval that holds data lines; the rate is empty where the interval holds less
than 10 minutes of one stretch (less a line spacing at either side), the last
two without a slope. After the clock went back, the lines that follow start
rows of their own: rows stay in the order the station wrote them, so a start
earlier than the row before marks the jump, and an hour lived twice has two
rows. The JSON holds the station's name under the key station and the summary's
figures under the keys lines, unreadable_stamps, first, last, hours, gaps,
time_back, intervals, rate_deg_per_hour (value, ci95), expected_deg_per_hour,
deviation_percent, half_period_hours, azimuth (relative_amplitude, phase_deg,
fourfold) and ellipse (slope_deg_per_hour_per_mm2,
theory_slope_deg_per_hour_per_mm2, slope_ratio, mean_airy_deg_per_hour,
corrected_rate_deg_per_hour, corrected_deviation_percent); a figure that cannot
be had is null. Numbers always use "." as the decimal point.

The file of --metrics is in Prometheus' text format (node_exporter's textfile
collector reads it), every sample labelled station="NAME": trevolo_build_info
(the version in its label); the counters trevolo_data_lines_total,
trevolo_pauses_total, trevolo_clock_jumps_back_total and
trevolo_drive_outages_total; the mean rate and its 95 % bounds, the expected
rate, the corrected rate and its bounds, the rate of the last 24 hours the
deviation alarm judges (trevolo_*_degrees_per_hour), their deviations as
trevolo_*_deviation_ratio (percent / 100); the last closed interval's end,
rate, direction, amplitude and ellipse short axis (metres), ellipse share and
drive pulse width code (trevolo_last_interval_*); and
trevolo_last_line_timestamp_seconds, the station's clock as written. A figure
that cannot be had is left out. The file holds no time of writing: the same logs
give the same bytes. A followed run adds trevolo_alarm_active{alarm} for each
alarm watched, trevolo_last_line_received_timestamp_seconds (the machine's
clock) and trevolo_catching_up; it writes the metrics once at its start, and
again whenever an alarm begins or ends.

While the logs there at the start are caught up with, no interval is told and
the CSV, JSON and page keep their last version; one line then counts the
intervals caught up with ("Caught up:    8759 closed intervals read").

The alarms: each one that begins writes a line on standard error ("alarm
silence: no data line for 12.0 minutes"), each one that ends a "resumed" line.
Nothing is announced before the reading has caught up with the log; then each
alarm still on is announced once, unless the run before told it, and one it
told that is over is announced as ended, once. That state is kept in --state
FILE, or STATION.state in $STATE_DIRECTORY, else $XDG_STATE_HOME/trevolo2212,
else ~/.local/state/trevolo2212. Silence counts from the last data line read,
or at the start from the time the log was last written. The drive alarm counts
the station's time from the first line without drive pulses, and ends at a line
with them. The deviation is that
of the rate of the intervals starting within the 24 hours before the newest
one's end, each rate weighted by its data lines, judged once intervals with a
rate cover 12 of those hours. The output alarm needs no option: an output that
cannot be written while following is said once, keeps its earlier version and is
tried again at each rewrite, and at each --every while the log is silent; the
alarm ends once it is written again.
--on-alarm runs "/bin/sh -c COMMAND" for every such line with TREVOLO_ALARM
(silence, amplitude, deviation, drive, output, or resumed), TREVOLO_RESUMED (at
an end, the alarm that ended), TREVOLO_MESSAGE (the line), TREVOLO_LOG (the
followed log) and TREVOLO_STATION in its environment, in a process group of
its own, standard input from /dev/null; a command still running after 30 s is
ended (SIGTERM, SIGKILL 2 s later), and a command that fails, is ended or
cannot be started is reported. What a command leaves running in its group when
it ends is ended with it; at the end of the run the commands still running are
waited for, each at most to its 30 s.

The page of --html opens offline and can be mailed as one file: the charting
library (dygraphs, from the package libjs-dygraphs) is put into it when it is
written, and nothing is loaded from elsewhere.

An output that is the same file as a log, another output or standard output is
refused with exit status 2 before anything is read; so is one that leads
through a symbolic link in a sticky folder anyone may write (/tmp) that belongs
to neither you nor the folder's owner: anyone could have planted it there.
Each output is written beside its final name and renamed over it once every
output is whole, so a failed or interrupted run leaves the earlier files as
they were. A log that cannot be read is reported and the others are still
read; the outputs then hold the others.

While the logs are read, a progress line (logs done, lines per second) is shown
on standard error when that is a terminal.

Exit status:
  0  every log was read and every output written
  1  a log could not be read (it is reported with its name, and the other logs
     are still read), an output could not be written, or not one time stamp
     could be read (the message names the format)
  2  wrong usage, an output that is also an input, or one through such a link
)";

}  // namespace

// Joins four pieces in a fixed order: the usage line, kIntroduction, the option lines and
// kDescription. Only the option lines are generated. The rest is fixed prose, so a behaviour it
// describes has to be changed here by hand as well. For example, the line "Caught up:    8759
// closed intervals read" quotes the format string in ReportRun::Idle, and the exit statuses 0, 1
// and 2 repeat the ones promised at ReportCommandMain. The function takes no arguments and reads
// no parsed options, so the text cannot vary with the command line.
std::string ReportHelpText() {
  // The option table is built over a ReportOptions object, so one is needed even though nothing is
  // parsed into it here. It stays as default construction leaves it, and its values are not read
  // afterwards. As a named local it lives until the function returns, longer than the temporary
  // table in the return statement. ManualOptions.cpp builds the table the same way for the manual
  // page, so an option added to the table reaches both texts.
  ReportOptions unused;
  // The leading std::string makes each + a string concatenation, as two C strings cannot be added.
  // The order matters at the seams: kIntroduction ends with the heading "Options:" and a line end,
  // so the option lines must come straight after it. kDescription opens with a line end, because
  // its raw string starts on the line after the parenthesis, and this sets "Stretches and pauses"
  // apart from the last option. kIntroduction has no such opening line end, so the "\n" after
  // "LOG..." is what ends the usage line. "LOG..." without brackets asks for at least one log,
  // which FollowingBegins relies on when it takes logs.front() and logs.back().
  return std::string("Usage: ") + kReportCommandName + " [OPTION]... LOG...\n" + kIntroduction +
         ReportOptionTable(unused).OptionsHelp() + kDescription;
}

}  // namespace trevolo
