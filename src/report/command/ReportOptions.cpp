#include "ReportOptions.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "OptionTable.h"
#include "ReportOutputs.h"
#include "Stamp.h"
#include "Version.h"

namespace trevolo {
namespace {

// A plain decimal number of the `allowed` characters only, with "." whatever the locale: no
// exponent, no "nan", so that "47,38" or "47N" is not taken for some other number.
std::optional<double> PlainDecimal(const std::string& text, const char* allowed) {
  if (text.empty() || text.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// "47.38", "-33.9", "0": decimal degrees.
bool IsLatitude(const std::string& text, double& degrees) {
  const std::optional<double> value = PlainDecimal(text, "0123456789.-");
  if (!value || *value < -90 || *value > 90) return false;
  degrees = *value == 0 ? 0.0 : *value;  // "-0" is the equator, not "-0.0000"
  return true;
}

// "10", "2.35": metres, above 0 and at most 1000, without a sign.
bool IsLength(const std::string& text, double& metres) {
  const std::optional<double> value = PlainDecimal(text, "0123456789.");
  if (!value || !(*value > 0) || *value > 1000) return false;
  metres = *value;
  return true;
}

// "60": a whole number in plain decimal digits, from `least` to `most`.
bool IsWholeNumber(std::string_view text, int least, int most, int& number) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < least || value > most) return false;
  number = value;
  return true;
}

// A plain decimal number above 0 (and at most `most`, where given), for the alarms.
TakeValue AlarmLimit(std::optional<double>& target, const char* what, std::optional<double> most,
                     const char* example) {
  return [&target, what, most, example](std::string_view option, const std::string& value,
                                        std::string& error) {
    const std::optional<double> number = PlainDecimal(value, "0123456789.");
    if (number && *number > 0 && (!most || *number <= *most)) {
      target = number;
      return true;
    }
    const std::string bound = most ? fmt::format(" and at most {}", *most) : std::string();
    error = fmt::format("invalid {} '{}' for --{} (a decimal number above 0{}, such as {})", what,
                        value, option, bound, example);
    return false;
  };
}

// The report's own checks between options, after the common ones (CommandSkeleton.h).
std::string CrossCheck(const ReportOptions& options) {
  if (options.alarms.maxDeviationPercent && !options.settings.latitude) {
    return "--max-deviation needs --latitude: Foucault's rate depends on it";
  }
  // Only a followed run rewrites its outputs as it goes, or has a station to watch.
  if (options.everyGiven && !options.follow) return "--every needs --follow";
  if (!options.follow) {
    const report::AlarmSettings& alarms = options.alarms;
    const std::pair<bool, const char*> given[] = {{bool(alarms.silenceMinutes), "--silence"},
                                                  {bool(alarms.minAmplitudeMm), "--min-amplitude"},
                                                  {bool(alarms.maxDeviationPercent), "--max-deviation"},
                                                  {bool(alarms.onAlarm), "--on-alarm"}};
    for (const auto& [isGiven, option] : given) {
      if (isGiven) return std::string(option) + " needs --follow";
    }
  }
  return {};
}

}  // namespace

// Every option of the command, once: the parser, the usage line and --help's option lines
// are made from this table, and the tests hold the manual page to it.
// clang-format off
OptionTable ReportOptionTable(ReportOptions& options) {
  report::ReportSettings& settings = options.settings;
  return OptionTable(kReportCommandName, "LOG...", {
      {"latitude", 0, "DEG",
       [&](std::string_view option, const std::string& value, std::string& error) {
         double degrees = 0;
         if (IsLatitude(value, degrees)) {
           settings.latitude = degrees;
           return true;
         }
         error = "invalid latitude '" + value + "' for --" + std::string(option) +
                 " (decimal degrees from -90 to 90, north positive, such as 47.38)";
         return false;
       },
       "the station's latitude in decimal degrees, from\n"
       "-90 to 90, north positive (such as 47.38 or\n"
       "-33.9): the rate Foucault's law expects there,\n"
       "and the deviation from it, are reported"},
      {"length", 0, "METRES",
       [&](std::string_view option, const std::string& value, std::string& error) {
         double metres = 0;
         if (IsLength(value, metres)) {
           settings.lengthMetres = metres;
           return true;
         }
         error = "invalid length '" + value + "' for --" + std::string(option) +
                 " (metres above 0 and at most 1000, such as 11.5)";
         return false;
       },
       "the pendulum's length in metres (above 0, at most\n"
       "1000): the precession its ellipse causes by\n"
       "Airy's law is reported beside the one fitted, and\n"
       "taken out of the rate when none can be fitted"},
      {"interval", 0, "MINUTES",
       [&](std::string_view option, const std::string& value, std::string& error) {
         if (IsWholeNumber(value, kShortestInterval, kLongestInterval, settings.intervalMinutes)) {
           return true;
         }
         error = "invalid interval '" + value + "' for --" + std::string(option) +
                 " (whole minutes from " + std::to_string(kShortestInterval) + " to " +
                 std::to_string(kLongestInterval) + ")";
         return false;
       },
       "the length of the CSV's rows, in whole minutes\n"
       "from 10 to 1440 (default 60), aligned to the\n"
       "clock"},
      {"time-format", 0, "FORMAT",
       [&](std::string_view option, const std::string& value, std::string& error) {
         try {
           report::StampFormat check(value);
         } catch (const std::invalid_argument& e) {
           error = "invalid time format '" + value + "' for --" + std::string(option) + ": " +
                   e.what();
           return false;
         }
         settings.timeFormat = value;
         return true;
       },
       "how the station writes its time stamps, if not\n"
       "\"dd.mm.yy hh:mm:ss.zzz\" (\"%d.%m.%y %H:%M:%S.%f\"):\n"
       "%d day, %m month, %y two-digit year (20yy), %Y\n"
       "year, %H hour, %M minute, %S second, %f fraction\n"
       "of the second, %% a \"%\"; every other character\n"
       "stands as it is; the fields follow the stamp\n"
       "after blanks or a tab"},
      {"csv", 0, "FILE",
       StoreFileName(options.csvFile),
       "write one row per interval to FILE"},
      {"json", 0, "FILE",
       StoreFileName(options.jsonFile),
       "write the figures of the summary to FILE as JSON"},
      {"html", 0, "FILE",
       StoreFileName(options.htmlFile),
       "write the report as one self-contained page with\n"
       "its charts to FILE"},
      {"metrics", 0, "FILE",
       StoreFileName(options.metricsFile),
       "write the figures to FILE in Prometheus' text\n"
       "format, for node_exporter's textfile collector"},
      {"follow", 0, "",
       SetFlag(options.follow),
       "after the logs, keep reading the last one as it\n"
       "is written, and each newer log that appears\n"
       "beside it, until interrupted; the outputs are\n"
       "rewritten whole as intervals close, and each\n"
       "closed interval is told on standard output"},
      {"every", 0, "SECONDS",
       [&](std::string_view option, const std::string& value, std::string& error) {
         if (IsWholeNumber(value, kShortestEvery, kLongestEvery, options.everySeconds)) {
           options.everyGiven = true;
           return true;
         }
         error = "invalid time '" + value + "' for --" + std::string(option) +
                 " (whole seconds from " + std::to_string(kShortestEvery) + " to " +
                 std::to_string(kLongestEvery) + ")";
         return false;
       },
       "with --follow: rewrite the outputs at most once\n"
       "every SECONDS while lines arrive (whole seconds\n"
       "from 1 to 3600, default 60); the page reloads\n"
       "itself as often"},
      {"silence", 0, "MINUTES",
       AlarmLimit(options.alarms.silenceMinutes, "silence", kLongestSilence, "15 or 2.5"),
       "alarm when no data line came for MINUTES (a\n"
       "decimal number above 0) by the machine's clock"},
      {"min-amplitude", 0, "MM",
       AlarmLimit(options.alarms.minAmplitudeMm, "amplitude", std::nullopt, "50"),
       "alarm when an interval's mean amplitude (field 9)\n"
       "lies below MM (a decimal number above 0)"},
      {"max-deviation", 0, "PERCENT",
       AlarmLimit(options.alarms.maxDeviationPercent, "deviation", std::nullopt, "2 or 0.5"),
       "alarm when the rate of the last 24 hours is off\n"
       "Foucault's by more than PERCENT (above 0; needs\n"
       "--latitude)"},
      {"on-alarm", 0, "COMMAND",
       [&](std::string_view option, const std::string& value, std::string& error) {
         if (value.empty()) {
           error = "empty command for --" + std::string(option);
           return false;
         }
         options.alarms.onAlarm = value;
         return true;
       },
       "run COMMAND through /bin/sh when an alarm begins\n"
       "or ends, with TREVOLO_ALARM, TREVOLO_MESSAGE and\n"
       "TREVOLO_LOG in its environment"},
      {"help", 'h', "",
       SetFlag(options.help),
       "show this help and exit"},
      {"version", 0, "",
       SetFlag(options.version),
       "show the version and exit"},
  });
}
// clang-format on

const CommandDescription<ReportOptions>& ReportCommandDescription() {
  // No input but the logs.
  static const CommandDescription<ReportOptions> command{
      .name = kReportCommandName,
      .optionTable = ReportOptionTable,
      .helpText = ReportHelpText,
      .crossCheck = CrossCheck,
      .outputs = ReportOutputs::Files,
      .summaryOnStandardOutput = true,
  };
  return command;
}

ParsedReportOptions ParseReportOptions(const std::vector<std::string>& args) {
  ParsedReportOptions parsed;
  parsed.error = ParseCommandWords(ReportCommandDescription(), args, parsed.options);
  return parsed;
}

std::vector<std::string> ReportOptionSynopses() {
  ReportOptions unused;
  return ReportOptionTable(unused).Synopses();
}

}  // namespace trevolo
