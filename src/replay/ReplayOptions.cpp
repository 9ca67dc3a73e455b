#include "CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace trevolo {
namespace {

enum class Option {
  Compression, Parameters, Width, Narrow, Hide, Csv, Png, Show, Follow, Every, Help, Version
};

// Every option of the command, once: the parser, the usage line and OptionSynopses() are
// made from this table, and the tests hold --help, the manual page and the README to it.
struct OptionName {
  std::string_view longName;
  char shortName;             // 0: long form only
  std::string_view valueName;  // empty: takes no value
  Option option;
};

constexpr std::array<OptionName, 12> kOptions = {{
    {"compression", 'c', "N", Option::Compression},
    {"parameters", 'p', "FILE", Option::Parameters},
    {"width", 0, "N|all", Option::Width},
    {"narrow", 0, "", Option::Narrow},
    {"hide", 0, "LIST", Option::Hide},
    {"csv", 0, "FILE", Option::Csv},
    {"png", 0, "FILE", Option::Png},
    {"show", 0, "", Option::Show},
    {"follow", 0, "", Option::Follow},
    {"every", 0, "SECONDS", Option::Every},
    {"help", 'h', "", Option::Help},
    {"version", 0, "", Option::Version},
}};

// "3,7": trace numbers from 1 to 11, in decimal, separated by commas.
bool HideTraces(std::string_view list, TraceVisibility& visible) {
  if (list.empty()) return false;
  TraceVisibility result = visible;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (item.empty() || item.size() > 2) return false;
    int k = 0;
    for (char c : item) {
      if (c < '0' || c > '9') return false;
      k = k * 10 + (c - '0');
    }
    if (k < 1 || k > kTraceCount) return false;
    result[k] = false;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  visible = result;
  return true;
}

// "1800": a width TraceStore::ValidWidth takes, in plain decimal digits; "all" for as many
// points as blocks close. Nothing else, so a slip is not taken for some other width.
bool TakeWidth(std::string_view text, CommandLine& line) {
  if (text == "all") {
    line.widthAll = true;
    return true;
  }
  if (text.empty() || text.size() > 6) return false;
  int32_t points = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    points = points * 10 + (c - '0');
  }
  if (!TraceStore::ValidWidth(points)) return false;
  line.width = points;
  line.widthAll = false;
  return true;
}

// "2", "0.5", "1e1": a number of seconds above 0, in decimal, with "." whatever the locale.
bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  // A day at most: the picture of a run that is watched should not wait longer.
  if (!(value > 0) || value > 86400) return false;
  seconds = value;
  return true;
}

// getopt_long reports a long option by the code kLongCode + its place in the table, and a
// short one by its letter; that way an error says which of the two spellings was used.
constexpr int kLongCode = 256;

const OptionName* FindCode(int code) {
  if (code >= kLongCode) return &kOptions[code - kLongCode];
  for (const OptionName& o : kOptions) {
    if (o.shortName != 0 && o.shortName == code) return &o;
  }
  return nullptr;
}

// getopt_long says no more than "unknown or ambiguous" for a long name it cannot place; the
// words are glibc's own, without the list of candidates.
std::string LongNameError(std::string_view word) {
  const std::string_view name = word.substr(2, word.find('=') - 2);
  const auto fits = std::count_if(kOptions.begin(), kOptions.end(), [&](const OptionName& o) {
    return o.longName.substr(0, name.size()) == name;
  });
  return fits > 1 ? "option '--" + std::string(name) + "' is ambiguous"
                  : "unrecognized option '--" + std::string(name) + "'";
}

// Applies one option; false (with `error` set) for a value that makes no sense.
bool Apply(const OptionName& o, const std::string& value, CommandLine& line, std::string& error,
           bool& everyGiven) {
  // "--csv=" or "-p ''" comes from a variable that was left empty, never from a file that
  // is meant; opening "" would only say "File not found".
  const bool namesAFile =
      o.option == Option::Parameters || o.option == Option::Csv || o.option == Option::Png;
  if (namesAFile && value.empty()) {
    error = "empty file name for --" + std::string(o.longName);
    return false;
  }
  switch (o.option) {
    case Option::Compression:
      line.compressionText = value;
      break;
    case Option::Parameters:
      line.parameterFile = value;
      break;
    case Option::Width:
      if (!TakeWidth(value, line)) {
        error = "invalid width '" + value +
                "' for --width (a multiple of 100 from 100 to 100000, or all)";
        return false;
      }
      break;
    case Option::Narrow:
      line.width = 1000;
      line.widthAll = false;
      break;
    case Option::Hide:
      if (!HideTraces(value, line.visible)) {
        error =
            "invalid trace list '" + value + "' for --hide (trace numbers 1 to 11, such as 3,7)";
        return false;
      }
      break;
    case Option::Csv:
      line.csvFile = value;
      break;
    case Option::Png:
      line.pngFile = value;
      break;
    case Option::Show:
      line.show = true;
      break;
    case Option::Follow:
      line.follow = true;
      break;
    case Option::Every:
      if (!ParseSeconds(value, line.everySeconds)) {
        error = "invalid interval '" + value +
                "' for --every (seconds above 0 and at most 86400, such as 2 or 0.5)";
        return false;
      }
      everyGiven = true;
      break;
    case Option::Help:
      line.help = true;
      break;
    case Option::Version:
      line.version = true;
      break;
  }
  return true;
}

}  // namespace

TraceVisibility CommandLine::AllTracesVisible() {
  TraceVisibility visible{};
  for (int k = 1; k <= kTraceCount; ++k) visible[k] = true;
  return visible;
}

std::optional<std::string> CommandLine::CsvDestination() const {
  if (csvFile) return csvFile;
  // A window to look at is an output too: rows scrolling past under it would only hide
  // the terminal.
  if (pngFile || show) return std::nullopt;
  return std::string("-");
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  std::string& error = parsed.error;

  // The leading '-' hands each log back in its place (code 1), so options may stand between
  // logs whatever POSIXLY_CORRECT says; the ':' after it tells a missing value from an
  // unknown option. Messages are ours (opterr = 0): they go into `error`, not to stderr.
  std::string shortOptions = "-:";
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    const OptionName& o = kOptions[i];
    const int hasArg = o.valueName.empty() ? no_argument : required_argument;
    if (o.shortName != 0) shortOptions += std::string(1, o.shortName) + (hasArg ? ":" : "");
    longOptions.push_back({o.longName.data(), hasArg, nullptr, kLongCode + static_cast<int>(i)});
  }
  longOptions.push_back({});

  // getopt_long wants writable words and a program name in front.
  std::vector<std::string> words{kReplayCommandName};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  bool everyGiven = false;
  optind = 0;  // glibc's full restart: each call parses afresh
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(),
                                     nullptr)) != -1;) {
    if (code == 1) {
      line.logs.push_back(optarg);
      continue;
    }
    // On a failure the option at fault is in optopt (0: a long name that fits none or many).
    const int which = code == '?' || code == ':' ? optopt : code;
    const OptionName* o = FindCode(which);
    const bool isLong = which >= kLongCode;
    if (code == '?') {
      if (optopt == 0) {
        error = LongNameError(argv[optind - 1]);
      } else if (isLong) {
        error = "option '--" + std::string(o->longName) + "' doesn't allow an argument";
      } else {
        error = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
      }
      return parsed;
    }
    if (code == ':') {
      error = isLong ? "option '--" + std::string(o->longName) + "' requires an argument"
                     : std::string("option requires an argument -- '") + o->shortName + "'";
      return parsed;
    }
    if (!Apply(*o, optarg ? optarg : "", line, error, everyGiven)) return parsed;
  }
  // After "--": logs, whatever they look like.
  line.logs.insert(line.logs.end(), argv.begin() + optind, argv.begin() + argc);

  if (line.help || line.version) return parsed;
  if (line.logs.empty()) {
    error = "missing log file operand";
  } else if (std::find(line.logs.begin(), line.logs.end(), "") != line.logs.end()) {
    error = "empty log file name";
  } else if (line.csvFile && line.pngFile && *line.csvFile == "-" && *line.pngFile == "-") {
    error = "--csv and --png cannot both write to standard output";
  } else if (everyGiven && !line.follow) {
    // Without --follow the picture is drawn once, at the end: an interval would be ignored.
    error = "--every needs --follow";
  }
  return parsed;
}

std::string UsageText() {
  std::string text = std::string("Usage: ") + kReplayCommandName;
  for (const OptionName& o : kOptions) {
    if (o.option == Option::Help || o.option == Option::Version) continue;
    text += o.shortName != 0 ? std::string(" [-") + o.shortName : " [--" + std::string(o.longName);
    if (!o.valueName.empty()) text += " " + std::string(o.valueName);
    text += "]";
  }
  return text + " LOG...\nTry '" + kReplayCommandName + " --help' for more information.\n";
}

std::vector<std::string> OptionSynopses() {
  std::vector<std::string> synopses;
  for (const OptionName& o : kOptions) {
    std::string s = o.shortName != 0 ? std::string("-") + o.shortName + ", " : "";
    s += "--" + std::string(o.longName);
    if (!o.valueName.empty()) s += " " + std::string(o.valueName);
    synopses.push_back(s);
  }
  return synopses;
}

std::string HelpText() {
  return std::string("Usage: ") + kReplayCommandName + " [OPTION]... LOG...\n" +
         R"(Replay pendulum logs without a window, exactly as one run of the Trevolo_2212
window would replay them, and write the block averages as CSV and the line graph
as a PNG image.

The logs are read in the order given, starting from the state of a freshly
started program: marker lines ("*" in column 22) are skipped, only the first 255
characters of a line count, and a block still open at the end of a log goes on
with the next one. A LOG of "-" is standard input.

Options:
  -c, --compression N    lines averaged into one block (default 100). N is read
                         as the window's Compression box reads its text:
                         leading blanks and tabs, an optional sign, an optional
                         base prefix ($, x or 0x hexadecimal, % binary, &
                         octal), then digits of the base and nothing else; a
                         decimal value must fit in 64 bits. The low 32 bits of
                         the value are kept as a signed number, so 4294967301
                         gives 5 and 2147483648 gives -2147483648. Any other
                         text, and a text of more than 255 characters, gives 0.
                         With 0 every line closes a block whose averages are
                         infinite or not a number; with a negative N every line
                         closes a block whose averages are that line's values
                         divided by N.
  -p, --parameters FILE  scales and offsets of traces 2 to 11 (default:
                         Parameters.txt in the current folder if there is one,
                         else scales 1 and offsets 0). FILE may be any file that
                         can be read but a folder: a pipe, /dev/stdin or
                         <(...) as well. Its values are read one per line, the
                         ten scales first, then the ten offsets; a file that
                         ends before the tenth scale cannot be read, and
                         missing offsets are 0, so a file of fewer than 20
                         lines may still be complete. As in the window, a scale
                         takes effect as its box shows it, rounded to two
                         decimals: 0.126 from the file works as 0.13.
      --width N|all      the graph's width in points (default 1800, the window's
                         wide graph): N is a multiple of 100 from 100 to 100000,
                         with a grid division every 100 points, and the image is
                         N + 10 pixels wide. "all" gives as many points as the
                         replay closes blocks, rounded up to a multiple of 100,
                         so the whole replay is in one picture; more than 100000
                         blocks is an error (exit status 1) that suggests a
                         compression that fits, and nothing is written then.
      --narrow           the same as --width 1000 (the window's narrow graph)
      --hide LIST        traces not to draw, by number (1 to 11), such as 3,7;
                         the CSV keeps all of them
      --csv FILE         write one row per closed block to FILE ("-": standard
                         output)
      --png FILE         write the graph after the last block to FILE ("-":
                         standard output)
      --show             show the graph in a window until it is closed: with
                         --follow as it grows, else once the outputs are
                         written
      --follow           after the logs, keep reading the last one as it is
                         written, and each newer log that appears beside it,
                         until interrupted (see "Following a station" below)
      --every SECONDS    with --follow: draw the picture at most once every
                         SECONDS (default 2; a number above 0, such as 0.5)
  -h, --help             show this help and exit
      --version          show the version and exit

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
with exit status 2 before anything is read or written.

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
removed is reported, and the command waits for a newer one. Standard input ends
at its end. SIGINT (Ctrl+C) or SIGTERM ends the reading at a line boundary; a
held line is then replayed as at the end of a file, so following and stopping
gives the rows and the picture of a plain replay of the same bytes. The command
then writes its outputs and exits with status 0. Waiting for the station costs
no processor time.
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
}

}  // namespace trevolo
