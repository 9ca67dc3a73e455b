#pragma once
// The options of trevolo2212-report as the user typed them, checked word by word; files are
// opened later, by the command. The option table and --help are in ReportOptions.cpp.
#include <optional>
#include <string>
#include <vector>

#include "Alarms.h"
#include "CommandSkeleton.h"
#include "StationAnalysis.h"

namespace trevolo {

inline constexpr char kReportCommandName[] = "trevolo2212-report";

class OptionTable;

// The bounds of --interval, in minutes. An interval's rate needs 10 minutes of one
// stretch, so a shorter interval would never have one; a day is the longest that still
// leaves a week of logs enough rows for the direction fit.
inline constexpr int kShortestInterval = 10;
inline constexpr int kLongestInterval = 1440;
// The bounds of --every, in seconds: how often a followed run rewrites its outputs while
// lines arrive (and the page reloads itself).
inline constexpr double kShortestEvery = 1;
inline constexpr double kLongestEvery = 3600;
// The longest --silence and --max-drive-off, in minutes: a year, well within what the
// machine's clock counts.
inline constexpr double kLongestSilence = 525600;

struct ReportOptions {
  report::ReportSettings settings;
  std::optional<std::string> csvFile;
  std::optional<std::string> jsonFile;
  std::optional<std::string> htmlFile;
  std::optional<std::string> metricsFile;
  report::AlarmSettings alarms;
  std::optional<std::string> onAlarm;  // the alarms' command, run through /bin/sh -c
  std::optional<std::string> stateFile;  // without it, the default place (AlarmState.h)
  std::optional<std::string> station;  // without it, named after the last log's folder
  std::vector<std::string> logs;       // in order; "-" is standard input
  bool follow = false;
  double everySeconds = 60;
  bool everyGiven = false;
  int jobs = DefaultJobs();  // logs read at once (--jobs)
  bool help = false;
  bool version = false;
};

// The command as its skeleton runs it (CommandSkeleton.h).
const CommandDescription<ReportOptions>& ReportCommandDescription();

struct ParsedReportOptions {
  ReportOptions options;
  std::string error;  // empty when the words made sense
};

// `args` without the program name. Options may stand before, between and after the logs.
ParsedReportOptions ParseReportOptions(const std::vector<std::string>& args);

// The table the options are parsed with, its values going into `options`.
OptionTable ReportOptionTable(ReportOptions& options);

// Every option as --help and the manual page introduce it, in their order.
std::vector<std::string> ReportOptionSynopses();
// The whole description, for --help.
std::string ReportHelpText();

}  // namespace trevolo
