#include "ReplayOptions.h"

#include <string_view>

#include "Conversions.h"
#include "OptionTable.h"
#include "OptionTypes.h"
#include "ParameterFile.h"
#include "ReplayOutputs.h"

namespace trevolo {
namespace {

// "3,7": trace numbers from 1 to 11, in decimal, separated by commas.
bool IsTraceList(std::string_view list, TraceVisibility& visible) {
  // An empty list is refused, not taken as "hide nothing".
  if (list.empty()) return false;
  // Works on a copy, so "3,12" fails at 12 without having hidden trace 3. The copy starts from the
  // current state, so a second --hide adds to the first.
  TraceVisibility result = visible;
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma the count is npos, and substr then gives the whole rest: "3,7" yields "3",
    // then "7".
    const std::string_view item = list.substr(0, comma);
    // An empty item covers ",3", "3,,7" and a trailing comma as in "3,". Two digits at most keep k
    // below 100, so it cannot overflow; "03" passes as 3, "003" does not.
    if (item.empty() || item.size() > 2) return false;
    int k = 0;
    for (char c : item) {
      if (c < '0' || c > '9') return false;
      k = k * 10 + (c - '0');
    }
    // Has to come before k is used as an index: 0 and 12 to 99 get this far.
    if (k < 1 || k > kTraceCount) return false;
    result[k] = false;
    // Must leave before the next line: npos + 1 wraps to 0, nothing would be removed, and the same
    // item would be read forever.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  visible = result;
  return true;
}

bool HideTraces(std::string_view option, const std::string& value, TraceVisibility& visible,
                std::string& error) {
  if (IsTraceList(value, visible)) return true;
  error = InvalidValue("trace list", value, option, "trace numbers 1 to 11, such as 3,7");
  return false;
}

// "1800": a width TraceStore::ValidWidth takes, in plain decimal digits; "all" for as many
// points as blocks close. Nothing else, so a slip is not taken for some other width.
constexpr NumberType kWidth{.noun = "width",
                            .kind = "a multiple of 100",
                            .spelling = Spelling::kDigits,
                            .least = 100,
                            .most = kMaxPoints,
                            .note = "or all"};

bool TakeWidth(std::string_view option, const std::string& value, ReplayOptions& options,
               std::string& error) {
  if (value == "all") {
    options.widthAll = true;
    return true;
  }
  const std::optional<double> points = kWidth.Read(value);
  if (!points || !TraceStore::ValidWidth(static_cast<int32_t>(*points))) {
    error = InvalidValue(kWidth.noun, value, option, kWidth.Takes());
    return false;
  }
  options.width = static_cast<int32_t>(*points);
  options.widthAll = false;
  return true;
}

// "2", "0.5", "1e1": the shortest time between two pictures of a followed run; a day at
// most, as the picture of a run that is watched should not wait longer.
constexpr NumberType kEvery = Seconds(0, true, 86400, "2 or 0.5");

// The compression is read later, as the window reads its Compression box (FiVal): every
// text is some number there, so none is refused here.
TakeValue StoreCompressionText(std::string& text) {
  return StoreText(text);
}

// The replay's own check between options, after the common ones (CommandSkeleton.h).
std::string CrossCheck(const ReplayOptions& options) {
  // Without --follow the picture is drawn once, at the end: an interval would be ignored.
  if (options.everyGiven && !options.follow) return "--every needs --follow";
  return {};
}

// The parameter file is read before the first log; without -p only when it is there.
std::vector<FileUse> OtherInputs(const ReplayOptions& options) {
  const std::string parameters = options.parameterFile.value_or(kParameterFileName);
  // Follows LoadReplayParameters: the default file counts only if it exists, while one named with
  // -p is listed even when missing, and reading it then throws.
  if (!options.parameterFile && !FileIsThere(parameters)) return {};
  return {{parameters, "the parameter file", false}};
}

}  // namespace

// Every option of the command, once: the parser, the usage line, --help's option lines and
// the manual page's OPTIONS section (with a row's text after its help) are made
// from this table, and the tests hold docs/replay.md to it.
// clang-format off
OptionTable ReplayOptionTable(ReplayOptions& options) {
  return OptionTable(kReplayCommandName, "LOG...", WithHelpAndVersion(options.help, options.version, {
      {"compression", 'c', "N",
       StoreCompressionText(options.compressionText),
       "lines averaged into one block (default 100). N is read\n"
       "as the window's Compression box reads its text:\n"
       "leading blanks and tabs, an optional sign, an optional\n"
       "base prefix ($, x or 0x hexadecimal, % binary, &\n"
       "octal), then digits of the base and nothing else; a\n"
       "decimal value must fit in 64 bits. The low 32 bits of\n"
       "the value are kept as a signed number, so 4294967301\n"
       "gives 5 and 2147483648 gives -2147483648. Any other\n"
       "text, and a text of more than 255 characters, gives 0.\n"
       "With 0 every line closes a block whose averages are\n"
       "infinite or not a number; with a negative N every line\n"
       "closes a block whose averages are that line's values\n"
       "divided by N."},
      {"parameters", 'p', "FILE",
       StoreFileName(options.parameterFile),
       "scales and offsets of traces 2 to 11 (default:\n"
       "Parameters.txt in the current folder if there is one,\n"
       "else scales 1 and offsets 0). FILE may be any file that\n"
       "can be read but a folder: a pipe, /dev/stdin or\n"
       "<(...) as well. Its values are read one per line, the\n"
       "ten scales first, then the ten offsets; a file that\n"
       "ends before the tenth scale cannot be read, and\n"
       "missing offsets are 0, so a file of fewer than 20\n"
       "lines may still be complete. As in the window, a scale\n"
       "takes effect as its box shows it, rounded to two\n"
       "decimals: 0.126 from the file works as 0.13.",
       "FILE is in the format of the window's Parameters.txt."},
      {"width", 0, "N|all",
       [&](std::string_view option, const std::string& value, std::string& error) {
         return TakeWidth(option, value, options, error);
       },
       "the graph's width in points (default 1800, the window's\n"
       "wide graph): N is a multiple of 100 from 100 to 100000,\n"
       "with a grid division every 100 points, and the image is\n"
       "N + 10 pixels wide. \"all\" gives as many points as the\n"
       "replay closes blocks, rounded up to a multiple of 100,\n"
       "so the whole replay is in one picture; more than 100000\n"
       "blocks is an error (exit status 1) that suggests a\n"
       "compression that fits, and nothing is written then."},
      {"narrow", 0, "",
       [&](std::string_view, const std::string&, std::string&) {
         options.width = 1000;
         options.widthAll = false;
         return true;
       },
       "the same as --width 1000 (the window's narrow graph)"},
      {"hide", 0, "LIST",
       [&](std::string_view option, const std::string& value, std::string& error) {
         return HideTraces(option, value, options.visible, error);
       },
       "traces not to draw, by number (1 to 11), such as 3,7;\n"
       "the CSV keeps all of them"},
      {"csv", 0, "FILE",
       StoreFileName(options.csvFile),
       "write one row per closed block to FILE (\"-\": standard\n"
       "output)"},
      {"png", 0, "FILE",
       StoreFileName(options.pngFile),
       "write the graph after the last block to FILE (\"-\":\n"
       "standard output)"},
      {"show", 0, "",
       SetFlag(options.show),
       "show the graph in a window until it is closed: with\n"
       "--follow as it grows, else once the outputs are\n"
       "written",
       "See WINDOW."},
      {"follow", 0, "",
       SetFlag(options.follow),
       "after the logs, keep reading the last one as it is\n"
       "written, and each newer log that appears beside it,\n"
       "until interrupted (see \"Following a station\" below)"},
      {"every", 0, "SECONDS",
       NoteGiven(StoreNumber(kEvery, options.everySeconds), options.everyGiven),
       "with --follow: draw the picture at most once every\n"
       "SECONDS (a decimal number of seconds above 0 and at\n"
       "most 86400, such as 0.5, default 2)"},
      JobsOption(options.jobs),
  }));
}
// clang-format on

TraceVisibility ReplayOptions::AllTracesVisible() {
  // Index 0 stays false: traces count from 1, so the array is indexed up to kTraceCount itself.
  TraceVisibility visible{};
  for (int k = 1; k <= kTraceCount; ++k) visible[k] = true;
  return visible;
}

const CommandDescription<ReplayOptions>& ReplayCommandDescription() {
  // Built at the first call and kept until the program ends, so the reference stays valid. It
  // holds the function that makes the table, not a table, since each table is bound to one options
  // object.
  static const CommandDescription<ReplayOptions> command{
      .name = kReplayCommandName,
      .optionTable = ReplayOptionTable,
      .helpText = HelpText,
      .crossCheck = CrossCheck,
      .otherInputs = OtherInputs,
      .outputs = ReplayOutputs::Files,
  };
  return command;
}

// Error and options come back together; look at the error before using the options.
ParsedOptions ParseReplayOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  parsed.error = ParseCommandWords(ReplayCommandDescription(), args, parsed.options);
  return parsed;
}

std::string UsageText() {
  ReplayOptions unused;
  return ReplayOptionTable(unused).UsageText();
}

std::vector<std::string> OptionSynopses() {
  ReplayOptions unused;
  return ReplayOptionTable(unused).Synopses();
}

ReplaySettings SettingsFromOptions(const ReplayOptions& options) {
  ReplaySettings settings;
  // Text that is no number is not an error here: it gives 0, as the help of --compression says.
  settings.Compression = FiVal(options.compressionText);
  LoadReplayParameters(options.parameterFile, settings.Scale, settings.Offset);
  // A growing graph starts at 100 points and Replay::BlockClosed widens it: block 101 makes it
  // 200, block 201 makes it 300, so 250 blocks end in a graph of 300 points.
  settings.points = options.widthAll ? 100 : options.width;
  settings.growing = options.widthAll;
  return settings;
}

}  // namespace trevolo
