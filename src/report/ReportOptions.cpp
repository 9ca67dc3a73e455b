/*
 * Turns the words after the report command's name into a ReportOptions and refuses values that are
 * malformed or out of range. A table built around one options object pairs an option with a
 * setter; the setters for figures pass the text to a checker and store the result in that object,
 * or return false with a message for the user. The command description holds the function that
 * makes the table, not a table, so a parse can bind the setters to its own options.
 */
#include "ReportOptions.h"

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
  // The filter has to come before from_chars, which takes "inf" and "nan" even in the fixed
  // format.
  if (text.empty() || text.find_first_not_of(allowed) != std::string::npos) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // from_chars stops at the first character it cannot use and still reports success: of "1.2.3" it
  // reads 1.2 and leaves `end` at the second point, so only the comparison with the text's end
  // refuses it. A number too large for a double comes back as an error.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// "47.38", "-33.9", "0": decimal degrees.
bool IsLatitude(const std::string& text, double& degrees) {
  // The filter lets a "-" stand anywhere; in "4-7" it is from_chars stopping at the sign that gets
  // the text refused.
  const std::optional<double> value = PlainDecimal(text, "0123456789.-");
  if (!value || *value < -90 || *value > 90) return false;
  degrees = *value == 0 ? 0.0 : *value;  // "-0" is the equator, not "-0.0000"
  return true;
}

// "10", "2.35": metres, above 0 and at most 1000, without a sign.
bool IsLength(const std::string& text, double& metres) {
  const std::optional<double> value = PlainDecimal(text, "0123456789.");
  // No minus sign passes the filter, so the lower bound is there for "0" and "0.0".
  if (!value || !(*value > 0) || *value > 1000) return false;
  metres = *value;
  return true;
}

// "60": whole minutes in plain decimal digits, within the bounds.
bool IsInterval(std::string_view text, int& minutes) {
  // Five digits make at most 99999, so the sum below cannot overflow an int. Leading zeros count:
  // "00060" is 60, "000060" is refused.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < kShortestInterval || value > kLongestInterval) return false;
  // Written only once the text has passed, because the table hands in the setting itself: a
  // refused value leaves the interval as it was.
  minutes = value;
  return true;
}

}  // namespace

// Every option of the command, once: the parser, the usage line and --help's option lines
// are made from this table, and the tests hold the manual page to it.
// clang-format off
OptionTable ReportOptionTable(ReportOptions& options) {
  // The setters below keep references into `options`, so it has to outlive the table.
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
       "the station's latitude in decimal degrees, from -90\n"
       "to 90, north positive (such as 47.38 or -33.9): the\n"
       "rate Foucault's law expects there, and the deviation\n"
       "from it, are reported"},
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
       "1000): the precession its ellipse causes by Airy's law\n"
       "is reported beside the one fitted, and taken out of the\n"
       "rate when none can be fitted"},
      {"interval", 0, "MINUTES",
       [&](std::string_view option, const std::string& value, std::string& error) {
         if (IsInterval(value, settings.intervalMinutes)) return true;
         // The bounds here follow the constants, but the help text below spells them out and has
         // to be changed along with them.
         error = "invalid interval '" + value + "' for --" + std::string(option) +
                 " (whole minutes from " + std::to_string(kShortestInterval) + " to " +
                 std::to_string(kLongestInterval) + ")";
         return false;
       },
       "the length of the CSV's rows, in whole minutes from 10\n"
       "to 1440 (default 60), aligned to the clock"},
      {"time-format", 0, "FORMAT",
       [&](std::string_view option, const std::string& value, std::string& error) {
         try {
           // Built only to see whether its constructor throws; what is stored is the text, and
           // only after this check.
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
       "\"dd.mm.yy hh:mm:ss.zzz\" (\"%d.%m.%y %H:%M:%S.%f\"): %d\n"
       "day, %m month, %y two-digit year (20yy), %Y year, %H\n"
       "hour, %M minute, %S second, %f fraction of the second,\n"
       "%% a \"%\"; every other character stands as it is; the\n"
       "fields follow the stamp after blanks or a tab"},
      {"csv", 0, "FILE",
       StoreFileName(options.csvFile),
       "write one row per interval to FILE"},
      {"json", 0, "FILE",
       StoreFileName(options.jsonFile),
       "write the figures of the summary to FILE as JSON"},
      {"html", 0, "FILE",
       StoreFileName(options.htmlFile),
       "write the report as one self-contained page with its\n"
       "charts to FILE"},
      {"metrics", 0, "FILE",
       StoreFileName(options.metricsFile),
       "write the figures to FILE in Prometheus' text\n"
       "format, for node_exporter's textfile collector"},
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
  // No checks between options beyond the common ones, no input but the logs.
  static const CommandDescription<ReportOptions> command{
      .name = kReportCommandName,
      .optionTable = ReportOptionTable,
      .helpText = ReportHelpText,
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
  // A table can only be made around an options object. This one outlives the table, which is a
  // temporary of the return statement.
  ReportOptions unused;
  return ReportOptionTable(unused).Synopses();
}

}  // namespace trevolo
