#pragma once
// A command's options as one table: each row names an option, the name of its value, where
// the value goes and what --help says about it. The parser, the usage line, the option
// lines of --help and the manual page's OPTIONS section are all made from it.
//
// Parsing behaves as getopt_long (it is getopt_long underneath): unique abbreviations of
// long names, "--name=value", bundled short options, values attached or apart, and "--"
// to end the options. Options may stand before, between and after the operands. Errors
// come back as glibc's own words ("unrecognized option '--x'", "option '--c' is
// ambiguous", "option requires an argument -- 'c'"), never printed by the parser.
//
// How a command uses it:
//
//   struct ReportOptions {
//     double latitude = 0;
//     std::optional<std::string> csvFile;
//     bool help = false;
//   };
//   ReportOptions options;
//   const OptionTable table("trevolo2212-report", "LOG...", {
//       {"latitude", 0, "DEG", StoreNumber(kLatitude, options.latitude), "the station's latitude"},
//       {"csv", 0, "FILE", StoreFileName(options.csvFile), "write the intervals to FILE"},
//       {"help", 'h', "", SetFlag(options.help), "show this help and exit"},
//   });
//   std::vector<std::string> logs;
//   if (std::string error = table.Parse(args, logs); !error.empty()) {
//     ReportUsageError(table, error);  // "trevolo2212-report: ..." and the usage line
//     return 2;
//   }
//   if (options.help) return PrintText(table.command(), HelpText());  // OptionsHelp() inside
//
// The rows refer to `options`, so the table lives no longer than they do. Checks between
// options (one needs another, two outputs on standard output) follow Parse, together. The
// project's commands do not spell these steps out: the skeleton (CommandSkeleton.h) takes
// them, from the parse to the command's run.
// The rest of a command comes from this folder too: its outputs (OutputFile.h), the
// refusal of an output that is an input (SameFile.h), messages (CommandMessages.h,
// PrettyName.h), signals (Signals.h) and the progress line (ProgressLine.h). Statuses:
// 0 done, 1 a file failed, 2 wrong usage.
//
// Each row's value has a type (OptionTypes.h): a flag, a file, a whole number or a decimal
// with its range, or a kind of the command's own, which refuses a value in the same shape:
//
//   {"interval", 0, "MINUTES", StoreNumber(kIntervalType, options.intervalMinutes), "..."}
//
// The manual page's OPTIONS section (ManualOptions) is printed by a small program of each
// command when the project is built, and put into the page (cmake/ManualPage.cmake).
#include <string>
#include <string_view>
#include <vector>

#include "OptionTypes.h"

namespace trevolo {

struct OptionRow {
  std::string_view longName;
  char shortName = 0;          // 0: long form only
  std::string_view valueName;  // empty: takes no value
  TakeValue take;
  // What --help says, wrapped to fit beside the option; its later lines are indented
  // under the first by the table.
  std::string_view help;
  // What the manual page says beyond the help, after it in the same paragraph: details
  // that do not fit beside the option in a terminal, or a pointer to the page's sections.
  std::string_view more = {};
};

// `rows`, then the two every command ends its table with: -h, --help and --version.
std::vector<OptionRow> WithHelpAndVersion(bool& help, bool& version, std::vector<OptionRow> rows);

// The --jobs of both commands: the logs read and parsed at once (LogReadAhead.h), from 1 to
// kMostJobs. The default is one for each processor there is.
inline constexpr int kMostJobs = 256;
int DefaultJobs();
OptionRow JobsOption(int& jobs);

class OptionTable {
 public:
  // `operands` as the usage line shows them, such as "LOG...".
  OptionTable(std::string_view command, std::string_view operands, std::vector<OptionRow> rows);

  const std::string& command() const { return command_; }

  // `args` without the program name; the operands come back in `operands`, in order.
  // Returns the first error, or an empty text when every word made sense.
  std::string Parse(const std::vector<std::string>& args, std::vector<std::string>& operands) const;

  // "Usage: NAME [-c N] [--width N|all] ... LOG...\nTry 'NAME --help' for more
  // information.\n": the short reminder shown with a usage error. --help and --version
  // stand in the second line instead.
  std::string UsageText() const;
  // Every option as --help introduces it, such as "-c, --compression N", in table order.
  std::vector<std::string> Synopses() const;
  // The option lines of --help: each synopsis, and its help beside it, all of them in one
  // column two blanks after the longest synopsis.
  std::string OptionsHelp() const;
  // The same in roff, for the OPTIONS section of the manual page: one .TP paragraph per
  // row, the synopsis in bold with its value in italics, the help filled as one sentence.
  std::string ManualOptions() const;

 private:
  const OptionRow* FindCode(int code) const;
  std::string LongNameError(std::string_view word) const;

  std::string command_;
  std::string operands_;
  std::vector<OptionRow> rows_;
};

}  // namespace trevolo
