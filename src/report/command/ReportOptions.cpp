/*
 * Turns the words of the command line into a filled ReportOptions, or into one error text.
 * ReportOptionTable ties each option to a function that checks its value and writes it straight
 * into the caller's ReportOptions, and the same rows supply the wording of the help.
 * ParseReportOptions passes the command description to ParseCommandWords; the description names
 * both the table and CrossCheck, which holds the rules that span several options. The storing
 * functions keep references into the ReportOptions, so that object has to outlive the table made
 * for it.
 */
#include "ReportOptions.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>
#include <string_view>

#include "OptionTable.h"
#include "OptionTypes.h"
#include "PrettyName.h"
#include "ReportOutputs.h"
#include "StampFormat.h"
#include "StationName.h"
#include "StationZone.h"
#include "Version.h"

namespace trevolo {
namespace {

// Plain decimal numbers, with "." whatever the locale: no exponent, no "nan", so that
// "47,38" or "47N" is not taken for some other number.
constexpr NumberType kLatitude{.noun = "latitude",
                               .kind = "decimal degrees",
                               .spelling = Spelling::kSignedFixed,
                               .least = -90,
                               .most = 90,
                               .note = "north positive",
                               .example = "47.38"};
// `aboveLeast` shuts out the bound itself: 0 is refused while 1000 is still accepted. A length of
// 0 has no use here, since Airy's slope goes as the length to the power -2.5.
constexpr NumberType kLength{.noun = "length",
                             .kind = "metres",
                             .spelling = Spelling::kFixed,
                             .least = 0,
                             .aboveLeast = true,
                             .most = 1000,
                             .example = "11.5"};
// Without `aboveLeast` the lower bound counts as allowed, so a typed 0 is valid and says the same
// as the default, a length taken as exact.
constexpr NumberType kLengthError{.noun = "length error",
                                  .kind = "metres",
                                  .spelling = Spelling::kFixed,
                                  .least = 0,
                                  .most = 1000,
                                  .example = "0.02"};
// The bounds are the header's constants, but the help text of --interval spells out 10 and 1440 as
// words of its own; a change of one has to be made in the other too.
constexpr NumberType kInterval{.noun = "interval",
                               .kind = "whole minutes",
                               .spelling = Spelling::kDigits,
                               .least = kShortestInterval,
                               .most = kLongestInterval};
// The same spelling as the replay's --every, in the report's own range.
constexpr NumberType kEvery = Seconds(kShortestEvery, false, kLongestEvery, "60 or 1.5");

// The alarms' limits: a plain decimal number above 0, at most `most` where given.
constexpr NumberType AlarmLimit(std::string_view noun, double most, std::string_view example) {
  // `least` and `aboveLeast` are fixed here so that every alarm refuses 0: with `most` at 525600,
  // a value of 2.5 passes and 0 does not. The callers hand in string literals, whose text lasts as
  // long as the program.
  return {.noun = noun,
          .kind = "a decimal number",
          .spelling = Spelling::kFixed,
          .least = 0,
          .aboveLeast = true,
          .most = most,
          .example = example};
}
// Infinity lets the upper bound of AlarmLimit stay an ordinary comparison: no finite number is
// above it, so amplitude and deviation are bounded from below only.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// A format StampFormat reads; what it says of one it cannot read goes into the message.
TakeValue StoreTimeFormat(std::optional<std::string>& format) {
  // The reference is captured, not the value: the function is called later, while the words are
  // parsed, and writes into the ReportOptions the table was made for.
  return [&format](std::string_view option, const std::string& value, std::string& error) {
    try {
      // Made only for what its constructor throws; the object is dropped and the text itself is
      // kept below. Exceptions other than invalid_argument are not turned into a usage error and
      // pass on to the caller.
      StampFormat check(value);
    } catch (const std::invalid_argument& e) {
      error = InvalidValueBecause("time format", value, option, e.what());
      return false;
    }
    // Reached only once the format has been read without complaint, so a refused value leaves the
    // field as it was.
    format = value;
    return true;
  };
}

// A typed name has to pass the same IsStationName that FolderNameCheck puts to a folder's name,
// and both messages quote kStationNameRule, so the two ways to a name cannot drift apart.
TakeValue StoreStationName(std::optional<std::string>& station) {
  return [&station](std::string_view option, const std::string& value, std::string& error) {
    if (!IsStationName(value)) {
      error = InvalidValue("station name", value, option, kStationNameRule);
      return false;
    }
    station = value;
    return true;
  };
}

// A zone of the system's tzdata, by its IANA name.
TakeValue StoreZone(std::optional<StationZone>& zone) {
  return [&zone](std::string_view option, const std::string& value, std::string& error) {
    try {
      // The zone itself is stored rather than its name, so the lookup in tzdata happens during
      // parsing. If Named throws, the assignment never takes place and the field keeps its former
      // state.
      zone = StationZone::Named(value);
    } catch (const UnknownZone& e) {
      error = InvalidValueBecause("time zone", value, option, e.what());
      return false;
    }
    return true;
  };
}

// A folder's name that breaks the rule is not mended into another name: the operator would
// meet that name in Prometheus and find no folder of it.
std::string FolderNameCheck(const ReportOptions& options) {
  // An empty string means no complaint, here as in CrossCheck. A name given with --station was
  // already checked by StoreStationName, so the folder no longer matters.
  if (options.station) return {};
  const FolderStation taken = FolderStationOf(options.logs);
  // The name is what gets tested, while the message below quotes the folder it was taken from,
  // which is what the operator can recognise.
  if (IsStationName(taken.name)) return {};
  // logs.back() needs at least one log in the list; on an empty vector it is undefined behaviour.
  return fmt::format(
      "the folder of {}, {}, is no station name ({}): name the station with --station",
      MessageName(options.logs.back()), QuotedName(taken.folder), kStationNameRule);
}

// The report's own checks between options, after the common ones (CommandSkeleton.h).
std::string CrossCheck(const ReportOptions& options) {
  // Without --timezone the environment's zone is read later; one it names wrongly is wrong
  // usage as much as a wrong --timezone.
  if (!options.settings.zone) {
    try {
      // Called only for the exception: the zone it finds is discarded and settings.zone stays
      // empty, which still tells later code that no --timezone was given.
      StationZone::OfEnvironment();
    } catch (const UnknownZone& e) {
      return std::string(e.what()) + "; name a zone with --timezone";
    }
  }
  // Asked before the checks for --follow, and only the first complaint is returned:
  // --max-deviation 2 alone is told about --latitude, and with a latitude added it is told about
  // --follow.
  if (options.alarms.maxDeviationPercent && !options.settings.latitude) {
    return "--max-deviation needs --latitude: Foucault's rate depends on it";
  }
  // Only a followed run rewrites its outputs as it goes, or has a station to watch.
  if (options.everyGiven && !options.follow) return "--every needs --follow";
  if (!options.follow) {
    const report::AlarmSettings& alarms = options.alarms;
    // Each entry asks whether the option was given, not what its value is. The casts are spelled
    // out because an optional turns into bool only explicitly. A new option that makes sense only
    // while following needs a line here as well as its row in the table, or a plain run would
    // accept it.
    const std::pair<bool, const char*> given[] = {
        {bool(alarms.silenceMinutes), "--silence"},
        {bool(alarms.minAmplitudeMm), "--min-amplitude"},
        {bool(alarms.maxDeviationPercent), "--max-deviation"},
        {bool(alarms.maxDriveOffMinutes), "--max-drive-off"},
        {bool(options.onAlarm), "--on-alarm"},
        {bool(options.stateFile), "--state"}};
    // The order of the list decides which option is named, not the order typed: --state FILE
    // --silence 15 without --follow is answered with "--silence needs --follow".
    for (const auto& [isGiven, option] : given) {
      if (isGiven) return std::string(option) + " needs --follow";
    }
  }
  // Comes last, so a folder's name is complained of only when the options themselves agree with
  // each other.
  return FolderNameCheck(options);
}

}  // namespace

// Every option of the command, once: the parser, the usage line, --help's option lines and
// the manual page's OPTIONS section (with a row's text after its help) are made
// from this table.
// clang-format off
OptionTable ReportOptionTable(ReportOptions& options) {
  // The rows below bind to fields of this settings object and of `options` by reference; nothing
  // is copied, so values land there as words are parsed.
  report::ReportSettings& settings = options.settings;
  // --every is wrapped in NoteGiven because everySeconds starts at 60: a typed 60 looks just like
  // the default, and CrossCheck needs everyGiven to tell them apart. Ranges and defaults in the
  // help strings are plain text, so they have to follow the constants by hand. As a check on the
  // figure given for --latitude: 47.38 degrees gives 15.0411 times 0.7359, about 11.07 degrees an
  // hour.
  return OptionTable(kReportCommandName, "LOG...", WithHelpAndVersion(options.help, options.version, {
      {"latitude", 0, "DEG",
       StoreNumber(kLatitude, settings.latitude),
       "the station's latitude in decimal degrees, from\n"
       "-90 to 90, north positive (such as 47.38 or\n"
       "-33.9): the rate Foucault's law expects there,\n"
       "and the deviation from it, are reported",
       "Foucault's rate is 15.0411 |sin(DEG)| degrees an hour."},
      {"length", 0, "METRES",
       StoreNumber(kLength, settings.lengthMetres),
       "the pendulum's length in metres (above 0, at most\n"
       "1000): the precession its ellipse causes by\n"
       "Airy's law is taken out of the rate, and the\n"
       "slope fitted from the logs is its check; a fitted\n"
       "slope that contradicts it with confidence is used\n"
       "instead, and the summary says so"},
      {"length-error", 0, "METRES",
       StoreNumber(kLengthError, settings.lengthErrorMetres),
       "the length's own uncertainty in metres, one sigma\n"
       "(default 0: the length taken as exact); Airy's\n"
       "slope goes as the length to the power -2.5, so\n"
       "1 % of the length is 2.5 % of the ellipse's share"},
      {"interval", 0, "MINUTES",
       StoreNumber(kInterval, settings.intervalMinutes),
       "the length of the CSV's rows, in whole minutes\n"
       "from 10 to 1440 (default 60), aligned to the\n"
       "clock",
       "An hour's rows start on the hour."},
      {"time-format", 0, "FORMAT",
       StoreTimeFormat(settings.timeFormat),
       "how the station writes its time stamps, if not\n"
       "\"dd.mm.yy hh:mm:ss.zzz\" (\"%d.%m.%y %H:%M:%S.%f\"):\n"
       "%d day, %m month, %y two-digit year (20yy), %Y\n"
       "year, %H hour, %M minute, %S second, %f fraction\n"
       "of the second, %% a \"%\"; every other character\n"
       "stands as it is; the fields follow the stamp\n"
       "after blanks or a tab",
       "%f is kept to the millisecond.\n"
       "In another format than the station's own, the stamp is as long as the format reads\n"
       "and the fields begin after the blanks or tab that follow it (a \"*\" there makes\n"
       "a marker line); the station's own form keeps the window's columns (the stamp in the\n"
       "first 21 characters, the fields from the 24th), so that the line count stays the\n"
       "window's.\n"
       "A format that gives no day, month and year is wrong usage; a recording in which not\n"
       "one stamp can be read is reported, naming the format, with exit status 1."},
      {"station", 0, "NAME",
       StoreStationName(options.station),
       "the station's name (letters, digits, \"_\", \"-\"\n"
       "and \".\", 1 to 64 characters), on every metric,\n"
       "the page, the JSON, the summary and the alarms;\n"
       "default: the name of the last log's folder",
       "The folder is taken from the log's real path, links followed; standard input is the\n"
       "station \"stdin\". A folder whose name breaks the rule is refused: name the station\n"
       "with --station then. The name taken is said on standard error."},
      {"timezone", 0, "ZONE",
       StoreZone(settings.zone),
       "the zone the station's clock keeps, by its IANA\n"
       "name (such as Europe/Berlin or UTC); default:\n"
       "the zone of TZ, else of /etc/localtime",
       "The stamps are read as that zone's local time: the outputs' times are true times,\n"
       "the hour lived twice when summer time ends is read in order and the hour skipped\n"
       "when it begins is no pause. The CSV's rows keep to the local clock, so the day of a\n"
       "change has 23 or 25 hourly rows. A name the system's tzdata does not hold is wrong\n"
       "usage."},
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
       "format, for node_exporter's textfile collector",
       "See METRICS."},
      {"follow", 0, "",
       SetFlag(options.follow),
       "after the logs, keep reading the last one as it\n"
       "is written, and each newer log that appears\n"
       "beside it, until interrupted; the outputs are\n"
       "rewritten whole as intervals close, and each\n"
       "closed interval is told on standard output",
       "See FOLLOWING A STATION."},
      {"every", 0, "SECONDS",
       NoteGiven(StoreNumber(kEvery, options.everySeconds), options.everyGiven),
       "with --follow: rewrite the outputs at most once\n"
       "every SECONDS while lines arrive (a decimal\n"
       "number of seconds from 1 to 3600, such as 1.5,\n"
       "default 60); the page reloads itself as often"},
      JobsOption(options.jobs),
      {"silence", 0, "MINUTES",
       StoreNumber(AlarmLimit("silence", kLongestSilence, "15 or 2.5"),
                   options.alarms.silenceMinutes),
       "alarm when no data line came for MINUTES (a\n"
       "decimal number above 0) by the machine's clock",
       "MINUTES is at most 525600, a year. See ALARMS."},
      {"min-amplitude", 0, "MM",
       StoreNumber(AlarmLimit("amplitude", kNoLimit, "50"), options.alarms.minAmplitudeMm),
       "alarm when an interval's mean amplitude (field 9)\n"
       "lies below MM (a decimal number above 0)"},
      {"max-deviation", 0, "PERCENT",
       StoreNumber(AlarmLimit("deviation", kNoLimit, "2 or 0.5"),
                   options.alarms.maxDeviationPercent),
       "alarm when the rate of the last 24 hours is off\n"
       "Foucault's by more than PERCENT (above 0; needs\n"
       "--latitude); without the ellipse's share where it\n"
       "is known",
       "Without --latitude, wrong usage."},
      {"max-drive-off", 0, "MINUTES",
       StoreNumber(AlarmLimit("drive outage", kLongestSilence, "30 or 2.5"),
                   options.alarms.maxDriveOffMinutes),
       "alarm when the drive has been off (lines without\n"
       "drive pulses) for MINUTES (a decimal number above\n"
       "0) of the station's clock",
       "MINUTES is at most 525600, a year. An outage is lines of one stretch whose drive pulse\n"
       "width is 0 (the report's drive-outage rule); the alarm ends at the first line with\n"
       "drive pulses. See ALARMS."},
      {"on-alarm", 0, "COMMAND",
       StoreNonEmpty(options.onAlarm, "command"),
       "run COMMAND through /bin/sh when an alarm begins\n"
       "or ends, with TREVOLO_ALARM, TREVOLO_MESSAGE and\n"
       "TREVOLO_LOG in its environment",
       "See ALARMS."},
      {"state", 0, "FILE",
       StoreFileName(options.stateFile),
       "with --follow: keep the alarms' state in FILE\n"
       "across runs, so that a restart tells no alarm\n"
       "again (default: STATION.state in\n"
       "$STATE_DIRECTORY, $XDG_STATE_HOME/trevolo2212 or\n"
       "~/.local/state/trevolo2212)",
       "See ALARMS. Without --follow, wrong usage."},
  }));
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
  // The description is built at the first call and shared by all later ones. That works because it
  // holds functions and fixed settings but no option values: a table is made anew for whichever
  // ReportOptions is passed in.
  return command;
}

// Wrong usage comes back as text in `error` instead of as an exception, so a caller has to look at
// `error` before relying on `options`.
ParsedReportOptions ParseReportOptions(const std::vector<std::string>& args) {
  ParsedReportOptions parsed;
  // The one string carries a complaint about a single word as well as one from CrossCheck; empty
  // means that both went well.
  parsed.error = ParseCommandWords(ReportCommandDescription(), args, parsed.options);
  return parsed;
}

std::vector<std::string> ReportOptionSynopses() {
  // The table cannot be made without fields to bind to, though no word is parsed here and none of
  // these values is read. As a named local it outlives the temporary table in the next statement,
  // and the strings are returned by value, so nothing refers back to it.
  ReportOptions unused;
  return ReportOptionTable(unused).Synopses();
}

}  // namespace trevolo
