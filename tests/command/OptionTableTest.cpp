// The option table as a second command would declare it: its parse, its errors, its usage
// line and its --help lines, apart from the replay's own table.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "OptionTable.h"

namespace trevolo {
namespace {

using Words = std::vector<std::string>;

// The defaults matter to the tests: a field whose option is not on the command line must keep its
// value, as `version` does in ValuesGoWhereTheRowsSay.
struct StationOptions {
  std::string latitude;
  std::optional<std::string> csvFile;
  int interval = 60;
  bool help = false;
  bool version = false;
};

// A table of the shape the station report declares: a text, a checked number, a file, and
// --help and --version.
OptionTable StationTable(StationOptions& o) {
  // The storers and the lambda below hold references into `o`, so the caller's options must
  // outlive the returned table.
  return OptionTable(
      "station", "LOG...",
      {
          {"latitude", 'l', "DEG", StoreText(o.latitude), "the station's latitude"},
          {"interval", 0, "MINUTES",
           [&o](std::string_view option, const std::string& value, std::string& error) {
             // Only these two spellings pass, so std::stoi cannot throw here, and a refused value
             // leaves `interval` as it was.
             if (value == "10" || value == "60") {
               o.interval = std::stoi(value);
               return true;
             }
             // `option` comes without its dashes and in its full long form: for --inter=7 the text
             // still ends in "for --interval".
             error = "invalid interval '" + value + "' for --" + std::string(option);
             return false;
           },
           "minutes per row\n(10 or 60)"},
          {"csv", 0, "FILE", StoreFileName(o.csvFile), "rows to FILE"},
          {"time-format", 0, "FORMAT", StoreText(o.latitude), "how times are written"},
          {"help", 'h', "", SetFlag(o.help), "show this help and exit"},
          {"version", 0, "", SetFlag(o.version), "show the version and exit"},
      });
}

// `operands` is compared only when `error` is empty, so the empty lists in the failing cases say
// nothing about what a failed parse leaves there.
struct ParseCase {
  const char* name;
  Words args;
  std::string error;  // empty: parsed
  Words operands;
};

// Options and operands may be mixed: in the first case b.log stands between two options and still
// comes out after a.log. After a bare "--", words such as --csv are operands. An abbreviation has
// to fit one long name only, as --int does for --interval.
const ParseCase kParseCases[] = {
    {"ValuesApartAttachedAndAfterOperands",
     {"a.log", "-l", "46.2", "--interval=10", "b.log", "--csv", "r.csv"},
     "",
     {"a.log", "b.log"}},
    {"Abbreviation", {"--int", "10", "--lat=1", "a.log"}, "", {"a.log"}},
    {"DoubleDashEndsOptions", {"--", "--csv", "-l"}, "", {"--csv", "-l"}},
    {"CheckerNamesTheOptionAsTyped",
     {"--interval", "7"},
     "invalid interval '7' for --interval",
     {}},
    {"CheckerGetsTheLongNameForAnAbbreviation",
     {"--inter=7"},
     "invalid interval '7' for --interval",
     {}},
    {"EmptyFileName", {"--csv=", "a.log"}, "empty file name for --csv", {}},
    {"Unknown", {"--bogus"}, "unrecognized option '--bogus'", {}},
    {"UnknownShort", {"-x"}, "invalid option -- 'x'", {}},
    {"MissingValue", {"a.log", "--csv"}, "option '--csv' requires an argument", {}},
    {"MissingShortValue", {"a.log", "-l"}, "option requires an argument -- 'l'", {}},
    {"FlagWithValue", {"--help=yes"}, "option '--help' doesn't allow an argument", {}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase; without it a failing case would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class OptionTableParse : public ::testing::TestWithParam<ParseCase> {};

// Parse returns the error text, and an empty string means success. Each case gets fresh options,
// so no value carries over from one to the next.
TEST_P(OptionTableParse, GivesOperandsOrTheError) {
  StationOptions options;
  Words operands;
  EXPECT_EQ(StationTable(options).Parse(GetParam().args, operands), GetParam().error);
  if (GetParam().error.empty()) {
    EXPECT_EQ(operands, GetParam().operands);
  }
}

// The case names become part of the test names, so each must be unique and made of letters and
// digits, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(OptionTable, OptionTableParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OptionTable, ValuesGoWhereTheRowsSay) {
  StationOptions options;
  Words operands;
  // Covers a value attached to its short option, -l46.2, beside values standing apart. It is an
  // ASSERT because the fields below mean nothing after a failed parse.
  ASSERT_EQ(StationTable(options).Parse({"-l46.2", "--interval", "10", "--csv", "r.csv", "-h", "x"},
                                        operands),
            "");
  EXPECT_EQ(options.latitude, "46.2");
  EXPECT_EQ(options.interval, 10);
  EXPECT_EQ(options.csvFile, "r.csv");
  EXPECT_TRUE(options.help);
  EXPECT_FALSE(options.version);
}

TEST(OptionTable, UsageLeavesHelpAndVersionToItsSecondLine) {
  StationOptions options;
  // An option with a short letter is shown by it, as in [-l DEG], and the others by their long
  // name.
  EXPECT_EQ(StationTable(options).UsageText(),
            "Usage: station [-l DEG] [--interval MINUTES] [--csv FILE] "
            "[--time-format FORMAT] LOG...\n"
            "Try 'station --help' for more information.\n");
}

TEST(OptionTable, HelpLinesStandBesideTheirOptions) {
  StationOptions options;
  // The help texts start at column 28: 6 characters for the place of the short option, 20 for
  // "--time-format FORMAT" and 2 blanks. A line break inside a help text continues at that same
  // column, as "(10 or 60)" does.
  const OptionTable table = StationTable(options);
  // The widest synopsis, --time-format FORMAT, sets the column for all of them.
  EXPECT_EQ(table.OptionsHelp(),
            "  -l, --latitude DEG        the station's latitude\n"
            "      --interval MINUTES    minutes per row\n"
            "                            (10 or 60)\n"
            "      --csv FILE            rows to FILE\n"
            "      --time-format FORMAT  how times are written\n"
            "  -h, --help                show this help and exit\n"
            "      --version             show the version and exit\n");
  // The synopses keep the order of the rows and carry no padding where the short letter is
  // missing, unlike the help lines above.
  EXPECT_EQ(table.Synopses(), (Words{"-l, --latitude DEG", "--interval MINUTES", "--csv FILE",
                                     "--time-format FORMAT", "-h, --help", "--version"}));
}

}  // namespace
}  // namespace trevolo
