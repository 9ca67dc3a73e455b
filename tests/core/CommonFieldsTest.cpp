// The common line's fast reading held against the careful one: the eleven fields (read at
// once, with what follows the text in memory made as misleading as can be) and the stamps
// (the date read only when it changes), on a table of hostile shapes and on seeded random
// lines. The fields are also held against the conversion rule itself, field by field.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CommonFields.h"
#include "Conversions.h"
#include "LineLayout.h"
#include "StampFormat.h"

namespace trevolo {
namespace {

// The fields by the rule alone: split at the commas, each field by Fi64Val.
LineValues ByTheRule(std::string_view fields) {
  int64_t field[kLineFields];
  for (int64_t& value : field) {
    const std::size_t comma = fields.find(',');
    value = Fi64Val(fields.substr(0, comma));
    fields.remove_prefix(comma == std::string_view::npos ? fields.size() : comma + 1);
  }
  LineValues v;
  StoreLineFields(field, v);
  return v;
}

std::string Describe(const LineValues& v) {
  std::string s;
  for (double x : {static_cast<double>(v.Status), v.TPassCenter, static_cast<double>(v.APeakCenter), v.TPassRim_1,
                   static_cast<double>(v.APeakRim_1), v.TPassRim_2, static_cast<double>(v.APeakRim_2), v.AmplitudeFromRim_mm,
                   v.EllipseShortAxis_mm, v.PrecessionAngle_Degrees, static_cast<double>(v.DrivePulseWidth)})
    s += std::to_string(x) + " ";
  return s;
}

// Bytes after the text that would read as more digits, a sign or a comma if they counted.
const std::string kMisleading = "9,-9,99999999,9-,9999999999999999,,,,,,,,,9999999999999999999999";

// Every reading of `fields` the program has, each against the rule. Returns whether the fast
// reading took the line as common.
bool ExpectAllAgree(const std::string& fields) {
  const LineValues rule = ByTheRule(fields);
  LineValues careful;
  ReadLineFields(fields, careful);
  EXPECT_EQ(Describe(careful), Describe(rule)) << "careful reading of \"" << fields << "\"";

  std::string padded = fields + kMisleading;
  padded.resize(std::max(padded.size(), fields.size() + kLineReadAhead), '7');
  LineValues fast;
  fast.Status = 12345;  // a line it does not take stays as it was
  const bool common = ReadCommonFields(std::string_view(padded.data(), fields.size()), fast);
  if (common) {
    EXPECT_EQ(Describe(fast), Describe(rule)) << "fast reading of \"" << fields << "\"";
  } else {
    EXPECT_EQ(fast.Status, 12345) << "\"" << fields << "\"";
  }
  LineValues copied;
  EXPECT_EQ(ReadCommonFieldsCopied(fields, copied), common) << "\"" << fields << "\"";
  for (bool readAhead : {false, true}) {
    LineValues both;
    ReadFields(std::string_view(padded.data(), fields.size()), both, readAhead);
    EXPECT_EQ(Describe(both), Describe(rule)) << "\"" << fields << "\" readAhead " << readAhead;
  }
  return common;
}

struct Hostile {
  const char* name;
  std::string fields;
  bool common;  // whether the fast reading takes it
};

const std::string kStation = "261,1401983,-6,182,351841,141,1050173,131,92,12,42";

const Hostile kHostile[] = {
    {"Station", kStation, true},
    {"TwelfthFieldNotRead", kStation + ",77,abc", true},
    {"TrailingComma", kStation + ",", true},
    {"DriveBits", "4864,1,2,3,4,5,6,7,8,9,10", true},
    {"NegativeEverywhere", "-1,-2,-3,-4,-5,-6,-7,-8,-9,-10,-11", true},
    {"MinusZero", "-0,0,-0,0,-0,0,-0,0,-0,0,-0", true},
    {"SixteenDigits", "9999999999999999,-9999999999999999,1,2,3,4,5,6,7,8,9", true},
    {"SixteenDigitsLast", "1,2,3,4,5,6,7,8,9,10,1234567890123456", true},
    {"NineDigits", "123456789,-100000000,1,2,3,4,5,6,7,8,9", true},
    // The widest field read in one piece, and the narrowest one that is not.
    {"EightDigits", "12345678,-87654321,1,-99999999,3,4,5,6,7,8,10000000", true},
    {"NineDigitsAlone", "123456789,-1,2,3,4,5,6,7,8,9,10", true},
    {"NineDigitsLast", "1,2,3,4,5,6,7,8,9,10,-987654321", true},
    {"LeadingZeros", "0000000000000042,007,0,0,0,0,0,0,0,0,00000000", true},
    {"Wrapping", "65537,1,2,256,4,511,6,-1,8,9,10", true},
    {"SeventeenDigits", "12345678901234567,1,2,3,4,5,6,7,8,9,10", false},
    {"Int64Max", "9223372036854775807,1,2,3,4,5,6,7,8,9,10", false},
    {"Int64Min", "-9223372036854775808,1,2,3,4,5,6,7,8,9,10", false},
    {"Overflow", "9223372036854775808,1,2,3,4,5,6,7,8,9,10", false},
    {"LongLeadingZeros", "000000000000000000000000001,1,2,3,4,5,6,7,8,9,10", false},
    {"Plus", "+5,1,2,3,4,5,6,7,8,9,10", false},
    {"MinusAlone", "-,1,2,3,4,5,6,7,8,9,10", false},
    {"TwoMinus", "--5,1,2,3,4,5,6,7,8,9,10", false},
    {"MinusInside", "5-5,1,2,3,4,5,6,7,8,9,10", false},
    {"LeadingBlank", " 5,1,2,3,4,5,6,7,8,9,10", false},
    {"LeadingTab", "\t5,1,2,3,4,5,6,7,8,9,10", false},
    {"TrailingBlank", "5 ,1,2,3,4,5,6,7,8,9,10", false},
    {"Hexadecimal", "0x1F,$ff,x10,%101,&17,5,6,7,8,9,10", false},
    {"NeighboursOfDigits", "1/,2:,3,4,5,6,7,8,9,10,11", false},
    {"HighBytes", "1\xB0,2,3,4,5,6,7,8,9,10,11", false},
    {"Nul", std::string("1\0002,3,4,5,6,7,8,9,10,11,12", 26), false},
    {"EmptyField", "1,,3,4,5,6,7,8,9,10,11", false},
    {"EmptyLast", "1,2,3,4,5,6,7,8,9,10,", false},
    {"TenFields", "1,2,3,4,5,6,7,8,9,10", false},
    {"Empty", "", false},
    {"OnlyCommas", ",,,,,,,,,,,,", false},
    {"BadFieldAfterEleven", kStation + ",+x", true},
    {"BadEleventh", "1,2,3,4,5,6,7,8,9,10,1x", false},
    // The eleventh field ends on the window's last byte, or one past it.
    {"EndsInTheWindow", "1234567,1234567,1234567,1234567,1234567,1234567,1234567,1,2,3,4", true},
    {"EndsOnTheWindowsEdge", "1234567,1234567,1234567,1234567,1234567,1234567,1234567,1,2,3,45",
     false},
    {"EndsBeyondTheWindow", "1234567,1234567,1234567,1234567,1234567,1234567,1234567,1,2,3,456",
     false},
    {"CommaBeyondTheWindow",
     "1234567,1234567,1234567,1234567,1234567,1234567,1234567,1,2,3,456,9", false},
    {"LongestLine", std::string(232, '7'), false},
    {"OverTheRuleLength", "1,2,3,4,5,6,7,8,9,10," + std::string(300, '1'), false},
};

class HostileFields : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFields, EveryReadingGivesTheRulesValues) {
  EXPECT_EQ(ExpectAllAgree(GetParam().fields), GetParam().common);
}

INSTANTIATE_TEST_SUITE_P(CommonFields, HostileFields, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// A field as a station writes it, or one of the shapes a damaged line has.
std::string RandomField(std::mt19937_64& random) {
  static const std::string kOdd[] = {"", "-", "+7", " 3", "3 ", "0x1f", "$A", "1e3", "\xFF", "9:"};
  std::uniform_int_distribution<int> kind(0, 19), digits(1, 20), digit(0, 9);
  const int k = kind(random);
  if (k == 0) return kOdd[std::uniform_int_distribution<std::size_t>(0, std::size(kOdd) - 1)(random)];
  std::string f = k < 5 ? "-" : "";
  const int n = k < 15 ? std::uniform_int_distribution<int>(1, 5)(random) : digits(random);
  for (int i = 0; i < n; ++i) f += static_cast<char>('0' + digit(random));
  return f;
}

TEST(CommonFields, RandomLinesAgreeWithTheRule) {
  std::mt19937_64 random(2212);
  int common = 0;
  constexpr int kLines = 20000;
  for (int line = 0; line < kLines; ++line) {
    std::string fields;
    const int count = std::uniform_int_distribution<int>(10, 12)(random);
    for (int i = 0; i < count; ++i) fields += (i ? "," : "") + RandomField(random);
    if (fields.size() > kMaxLogLine) fields.resize(kMaxLogLine);
    if (ExpectAllAgree(fields)) ++common;
    if (::testing::Test::HasFailure()) return;  // the first line that differs is the one to see
  }
  // Both kinds came up in numbers, or the comparison would prove little.
  EXPECT_GT(common, kLines / 10);
  EXPECT_LT(common, kLines * 9 / 10);
}

// The stamps of a log in order, each read by a run of them and on its own.
void ExpectStampsAgree(const std::vector<std::string>& stamps) {
  const StampFormat station;
  StampRun run;
  for (const std::string& stamp : stamps) {
    const std::optional<Millis> alone = station.Read(stamp);
    EXPECT_EQ(run.Read(station, stamp), alone) << "\"" << stamp << "\"";
  }
}

TEST(StampRun, HostileSequences) {
  ExpectStampsAgree({
      "11.01.23 08:15:00.000", "11.01.23 08:15:01.400", "11.01.23 23:59:59.999",
      "12.01.23 00:00:00.000",  // the date changes
      "12.01.23 24:00:00.000", "12.01.23 23:60:00.000", "12.01.23 23:00:60.000",
      "12.01.23 00:00:00.001",  // a good line after bad ones of the same date
      "12.01.23 8:15:00.0000",  // the same date, the time in another form the format takes
      "12.01.23 08:15:0a.000", "12.01.23 08:15:00,000", "12.01.23T08:15:00.000",
      "12.01.23 08:15:00.00",  // too short for the station's form
      "12.01.2308:15:00.000 ", "29.02.23 10:00:00.000", "29.02.23 10:00:01.000",  // no such day
      "29.02.24 10:00:00.000", "29.02.24 10:00:01.000", "1.3.24 10:00:00.000000",
      "1.3.24 10:00:01.000000", "01.03.24 10:00:02.000", "01.03.24 10:00:03.000",
      "00.03.24 10:00:00.000", "31.12.99 23:59:59.999", "01.01.00 00:00:00.000",
  });
}

TEST(StampRun, RandomStampsAgree) {
  std::mt19937_64 random(37);
  std::vector<std::string> stamps;
  char text[32];
  int day = 27, month = 2, year = 24;
  for (int i = 0; i < 20000; ++i) {
    if (std::uniform_int_distribution<int>(0, 400)(random) == 0) {
      day = std::uniform_int_distribution<int>(0, 32)(random);
      month = std::uniform_int_distribution<int>(0, 13)(random);
      year = std::uniform_int_distribution<int>(0, 99)(random);
    }
    const int hour = std::uniform_int_distribution<int>(0, 25)(random);
    const int minute = std::uniform_int_distribution<int>(0, 61)(random);
    const int second = std::uniform_int_distribution<int>(0, 61)(random);
    const int millis = std::uniform_int_distribution<int>(0, 999)(random);
    std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d:%02d.%03d", day, month, year, hour,
                  minute, second, millis);
    std::string stamp = text;
    if (std::uniform_int_distribution<int>(0, 50)(random) == 0)
      stamp[std::uniform_int_distribution<std::size_t>(0, 20)(random)] = "0/:. 9a"[i % 7];
    stamps.push_back(stamp);
  }
  ExpectStampsAgree(stamps);
}

}  // namespace
}  // namespace trevolo
