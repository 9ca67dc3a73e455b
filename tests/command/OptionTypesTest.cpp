// The kinds of option values: how each spelling of a number reads, what a refusal says, and
// the manual page's OPTIONS section made from a table.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "OptionTable.h"
#include "OptionTypes.h"

namespace trevolo {
namespace {

// Checks how option text becomes a number, what a refusal says, and how a table of options turns
// into manual page text. Reading is tested first on spelling alone, with the range opened, and
// then on the ends of a range. The storing tests go one layer up: a helper is given a type and a
// destination and returns a callable, which takes the option's name, its text and a string for the
// error. A refusal must fill that string and leave the destination as it was. The last test
// compares the whole roff text of a small table, so a change of spacing or escaping shows there.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

struct ReadCase {
  const char* name;
  Spelling spelling;
  const char* text;
  std::optional<double> number;  // none: not a number of that spelling
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ReadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class NumberSpelling : public ::testing::TestWithParam<ReadCase> {};

// Each read without a range of its own, so that only the spelling decides.
TEST_P(NumberSpelling, ReadsOnlyItsOwnNumbers) {
  const ReadCase& c = GetParam();
  // The lower end is opened to minus infinity so that "-33.9" and "-2" are judged by their
  // spelling and not turned away by a range.
  const NumberType type{.noun = "n", .kind = "k", .spelling = c.spelling, .least = -kNoLimit};
  // The comparison is exact: an empty optional equals only another empty one, so a refusal cannot
  // pass for 0. As -0.0 equals 0.0, the "-0" case holds for either sign of zero.
  EXPECT_EQ(type.Read(c.text), c.number);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(OptionTypes, NumberSpelling, ::testing::Values(
    ReadCase{"DigitsWhole", Spelling::kDigits, "60", 60.0},
    ReadCase{"DigitsLeadingZeros", Spelling::kDigits, "000060", 60.0},
    ReadCase{"DigitsNoPoint", Spelling::kDigits, "60.5", std::nullopt},
    ReadCase{"DigitsNoSign", Spelling::kDigits, "-60", std::nullopt},
    ReadCase{"DigitsNoPlus", Spelling::kDigits, "+60", std::nullopt},
    ReadCase{"DigitsTooLongFor64Bits", Spelling::kDigits, "99999999999999999999", std::nullopt},
    ReadCase{"FixedDecimal", Spelling::kFixed, "11.5", 11.5},
    ReadCase{"FixedPointFirst", Spelling::kFixed, ".5", 0.5},
    ReadCase{"FixedNoSign", Spelling::kFixed, "-1", std::nullopt},
    ReadCase{"FixedNoExponent", Spelling::kFixed, "1e1", std::nullopt},
    ReadCase{"FixedNoComma", Spelling::kFixed, "47,38", std::nullopt},
    ReadCase{"FixedNoBlank", Spelling::kFixed, " 1", std::nullopt},
    ReadCase{"SignedFixedNegative", Spelling::kSignedFixed, "-33.9", -33.9},
    ReadCase{"SignedFixedMinusZeroIsZero", Spelling::kSignedFixed, "-0", 0.0},
    ReadCase{"SignedFixedNoNan", Spelling::kSignedFixed, "nan", std::nullopt},
    ReadCase{"SignedFixedTwoPoints", Spelling::kSignedFixed, "1.2.3", std::nullopt},
    ReadCase{"DecimalExponent", Spelling::kDecimal, "1e1", 10.0},
    ReadCase{"DecimalCapitalExponent", Spelling::kDecimal, "2.5E-1", 0.25},
    ReadCase{"DecimalNegative", Spelling::kDecimal, "-2", -2.0},
    ReadCase{"DecimalNoPlus", Spelling::kDecimal, "+2", std::nullopt},
    ReadCase{"DecimalNoInfinity", Spelling::kDecimal, "inf", std::nullopt},
    ReadCase{"DecimalNoOverflow", Spelling::kDecimal, "1e999", std::nullopt},
    ReadCase{"DecimalNoHex", Spelling::kDecimal, "0x10", std::nullopt},
    ReadCase{"DecimalNoTrailingBlank", Spelling::kDecimal, "2 ", std::nullopt},
    ReadCase{"NothingIsNoNumber", Spelling::kDecimal, "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(OptionTypes, RangesHoldTheirEnds) {
  const NumberType from{.noun = "n", .kind = "k", .spelling = Spelling::kDecimal,
                        .least = 1, .most = 3600};
  // With aboveLeast the lower end itself is shut out while the upper end still counts: 0 is
  // refused, 1e-300 is taken, and so is 10.
  const NumberType above{.noun = "n", .kind = "k", .spelling = Spelling::kDecimal,
                         .least = 0, .aboveLeast = true, .most = 10};
  EXPECT_EQ(from.Read("1"), 1.0);
  EXPECT_EQ(from.Read("3600"), 3600.0);
  EXPECT_EQ(from.Read("0.999"), std::nullopt);
  EXPECT_EQ(from.Read("3600.5"), std::nullopt);
  EXPECT_EQ(above.Read("0"), std::nullopt);
  EXPECT_EQ(above.Read("1e-300"), 1e-300);
  EXPECT_EQ(above.Read("10"), 10.0);
  EXPECT_EQ(above.Read("10.000001"), std::nullopt);
}

TEST(OptionTypes, ARefusalSaysWhatTheTypeTakes) {
  struct Case {
    NumberType type;
    const char* takes;
  };
  const Case cases[] = {
      {{.noun = "interval", .kind = "whole minutes", .spelling = Spelling::kDigits, .least = 10,
        .most = 1440},
       "whole minutes from 10 to 1440"},
      {{.noun = "latitude", .kind = "decimal degrees", .spelling = Spelling::kSignedFixed,
        .least = -90, .most = 90, .note = "north positive", .example = "47.38"},
       "decimal degrees from -90 to 90, north positive, such as 47.38"},
      {{.noun = "amplitude", .kind = "a decimal number", .spelling = Spelling::kFixed,
        .least = 0, .aboveLeast = true, .example = "50"},
       "a decimal number above 0, such as 50"},
      {Seconds(0, true, 86400, "2 or 0.5"), "seconds above 0 and at most 86400, such as 2 or 0.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.type.Takes(), c.takes);
    // A value that no case would store, so the check after the refusal shows that the destination
    // was not touched.
    double number = 7;
    std::string error;
    EXPECT_FALSE(StoreNumber(c.type, number)("opt", "x", error));
    // For the latitude case this is "invalid latitude 'x' for --opt (decimal degrees from -90 to
    // 90, north positive, such as 47.38)".
    EXPECT_EQ(error, "invalid " + std::string(c.type.noun) + " 'x' for --opt (" + c.takes + ")");
    EXPECT_EQ(number, 7);
  }
}

TEST(OptionTypes, NumbersGoWhereTheyAreSent) {
  const NumberType whole{.noun = "n", .kind = "k", .spelling = Spelling::kDigits, .least = 1,
                         .most = 100};
  // One type feeds both an int and an optional double, so the destination decides the form in
  // which the number is kept.
  int count = 0;
  std::optional<double> limit;
  std::string error;
  EXPECT_TRUE(StoreNumber(whole, count)("n", "42", error));
  EXPECT_TRUE(StoreNumber(whole, limit)("n", "7", error));
  EXPECT_EQ(count, 42);
  EXPECT_EQ(limit, 7.0);
  EXPECT_EQ(error, "");
}

TEST(OptionTypes, GivenOnlyOnceAValueIsTaken) {
  double seconds = 2;
  bool given = false;
  // The flag and the number are both written through the callable, so both must outlive it. The
  // range here is 1 to 10 with both ends in: "11" is refused and leaves the flag false, "1.5" sets
  // it.
  const TakeValue take = NoteGiven(StoreNumber(Seconds(1, false, 10, "5"), seconds), given);
  std::string error;
  EXPECT_FALSE(take("every", "11", error));
  EXPECT_FALSE(given);
  EXPECT_TRUE(take("every", "1.5", error));
  EXPECT_TRUE(given);
  EXPECT_EQ(seconds, 1.5);
}

TEST(OptionTypes, EmptyTextIsRefusedByName) {
  std::optional<std::string> command;
  std::string error;
  EXPECT_FALSE(StoreNonEmpty(command, "command")("on-alarm", "", error));
  EXPECT_EQ(error, "empty command for --on-alarm");
  // The refused empty text must leave the optional unset, not holding an empty string.
  EXPECT_EQ(command, std::nullopt);
  EXPECT_TRUE(StoreNonEmpty(command, "command")("on-alarm", "true", error));
  EXPECT_EQ(command, "true");
  EXPECT_EQ(InvalidValueBecause("time format", "%H", "time-format", "the format needs a day"),
            "invalid time format '%H' for --time-format: the format needs a day");
}

// ---- the manual page's options ----

TEST(OptionManual, EachRowIsAParagraphOfItsHelp) {
  // The handlers in the rows need somewhere to store, though making the manual text reads no
  // option.
  bool flag = false;
  std::string text;
  std::optional<std::string> file;
  const OptionTable table(
      "station", "LOG...",
      {
          {"width", 0, "N|all", StoreText(text),
           "the width: N points, or \"all\"\nof them; see --narrow or -c"},
          {"csv", 'c', "FILE", StoreFileName(file), "write to FILE (\"-\": standard output)",
           "FILE may be a pipe."},
          {"narrow", 0, "", SetFlag(flag), "from -90 to 90, two-digit years\n.5 a back\\slash."},
      });
  // In the expected text the value name N is italic and the literal word all is bold, in the
  // heading and in the help alike. Help gets a capital first letter, and a full stop where it has
  // none. The hyphens of options, of -90 and of a lone "-" are escaped, but the one in "two-digit"
  // is not. A line that begins with a point gets \& in front, since roff would otherwise take it
  // for a request, and a backslash becomes \e.
  EXPECT_EQ(table.ManualOptions(),
            ".TP\n"
            "\\fB\\-\\-width\\fR \\fIN\\fR|\\fBall\\fR\n"
            "The width: \\fIN\\fR points, or \\(lqall\\(rq\n"
            "of them; see \\fB\\-\\-narrow\\fR or \\fB\\-c\\fR.\n"
            ".TP\n"
            "\\fB\\-c\\fR, \\fB\\-\\-csv\\fR \\fIFILE\\fR\n"
            "Write to \\fIFILE\\fR (\\(lq\\-\\(rq: standard output).\n"
            "\\fIFILE\\fR may be a pipe.\n"
            ".TP\n"
            "\\fB\\-\\-narrow\\fR\n"
            "From \\-90 to 90, two-digit years\n"
            "\\&.5 a back\\eslash.\n");
}

}  // namespace
}  // namespace trevolo
