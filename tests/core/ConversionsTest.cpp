#include "Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace trevolo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ConversionCase {
  std::string text;
  int64_t fi64;
  int32_t fi;
  double fr;  // NaN stands for "not a number"
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ConversionTable : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTable, AllThreeRules) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(Fi64Val(c.text), c.fi64);
  EXPECT_EQ(FiVal(c.text), c.fi);
  const double fr = FrVal(c.text);
  if (std::isnan(c.fr)) {
    EXPECT_TRUE(std::isnan(fr)) << fr;
  } else {
    EXPECT_EQ(fr, c.fr);
  }
}

const ConversionCase kConversions[] = {
    // The documented table.
    {"", 0, 0, 0},
    {"  42", 42, 42, 42},
    {"+42", 42, 42, 42},
    {"-42", -42, -42, -42},
    {"42 ", 0, 0, 0},
    {"4.2", 0, 0, 4.2},
    {"4,2", 0, 0, 0},
    {"$2A", 42, 42, 0},
    {"0x2A", 42, 42, 0},
    {"1e3", 0, 0, 1000},
    {"-inf", 0, 0, -kInf},
    {"\t42", 42, 42, 0},
    // Prefixes, signs and case.
    {"x2a", 42, 42, 0},
    {"X2A", 42, 42, 0},
    {"0X2a", 42, 42, 0},
    {"-$10", -16, -16, 0},
    {"%101010", 42, 42, 0},
    {"&52", 42, 42, 0},
    {"&8", 0, 0, 0},
    {"%2", 0, 0, 0},
    {"$", 0, 0, 0},
    {"0x", 0, 0, 0},
    {"-", 0, 0, 0},
    {"+", 0, 0, 0},
    {"   ", 0, 0, 0},
    {"- 42", 0, 0, 0},
    {"00042", 42, 42, 42},
    {"0", 0, 0, 0},
    // Two's complement for prefixed values that fill 64 or 32 bits.
    {"$FFFFFFFFFFFFFFFF", -1, -1, 0},
    {"$8000000000000000", INT64_MIN, 0, 0},
    {"$FFFFFFFF", 4294967295LL, -1, 0},
    {"$1FFFFFFFFFFFFFFFF", 0, 0, 0},
    // Decimal range: int64 with its negative bound; FiVal keeps the low 32 bits.
    {"9223372036854775807", INT64_MAX, -1, 9223372036854775807.0},
    {"-9223372036854775808", INT64_MIN, 0, -9223372036854775808.0},
    {"9223372036854775808", 0, 0, 9223372036854775808.0},
    {"-9223372036854775809", 0, 0, -9223372036854775809.0},
    {"4294967297", 4294967297LL, 1, 4294967297.0},
    {"2147483648", 2147483648LL, INT32_MIN, 2147483648.0},
    {"-2147483649", -2147483649LL, INT32_MAX, -2147483649.0},
    // The real rule: forms, case, and what spoils it.
    {"  1.5", 0, 0, 1.5},
    {".5", 0, 0, 0.5},
    {"5.", 0, 0, 5},
    {"-2.25", 0, 0, -2.25},
    {"+1E2", 0, 0, 100},
    {"15e-1", 0, 0, 1.5},
    {"1e+2", 0, 0, 100},
    {"1e", 0, 0, 0},
    {".", 0, 0, 0},
    {"e5", 0, 0, 0},
    {"1.5 ", 0, 0, 0},
    {"\t1.5", 0, 0, 0},
    {"1.5.2", 0, 0, 0},
    {"Inf", 0, 0, kInf},
    {"+INF", 0, 0, kInf},
    {"iNf", 0, 0, kInf},
    {"NaN", 0, 0, std::nan("")},
    {"-nan", 0, 0, std::nan("")},
    {"infinity", 0, 0, 0},
    {"1e400", 0, 0, kInf},
    {"-1e400", 0, 0, -kInf},
    {"1e-400", 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Texts, ConversionTable, ::testing::ValuesIn(kConversions));

TEST(Conversions, TextsOverTwoHundredFiftyFiveCharactersGiveZero) {
  const std::string zeros254(254, '0');
  EXPECT_EQ(Fi64Val(zeros254 + "7"), 7);  // 255 characters: still a number
  EXPECT_EQ(Fi64Val(zeros254 + "77"), 0);
  EXPECT_EQ(FiVal(zeros254 + "77"), 0);
  EXPECT_EQ(FrVal(zeros254 + "7"), 7);
  EXPECT_EQ(FrVal(zeros254 + "77"), 0);
}

TEST(Conversions, RealIsFormedInExtendedPrecisionThenRoundedOnce) {
  // 2^53 + 1 + 2^-11 lies just above the halfway point between two doubles. Rounded
  // straight to double it goes up; through extended precision (64-bit mantissa) the tail
  // is lost first and the tie then rounds to even, down. This pins the double rounding.
  const double direct = 9007199254740993.0004882812;  // the compiler rounds once, up
  EXPECT_EQ(direct, 9007199254740994.0);
  EXPECT_EQ(FrVal("9007199254740993.00048828125"), 9007199254740992.0);
  EXPECT_EQ(FrVal("0.1"), 0.1);
}

TEST(Conversions, AcceptanceIsReportedForTheSettingsReader) {
  bool ok = false;
  FrVal("abc", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(FrVal("0", &ok), 0);
  EXPECT_TRUE(ok);
  Fi64Val("12.5", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Fi64Val("$1F", &ok), 31);
  EXPECT_TRUE(ok);
}

struct FieldCase {
  std::string remainder;
  std::vector<int64_t> fields;  // what consecutive calls give
  std::string left;             // what is left of the remainder afterwards
};

TEST(Int64UntilComma, TakesTheFieldAndItsComma) {
  const FieldCase cases[] = {
      {"12, 34", {12, 34}, ""},
      {"12 ,34", {0, 34}, ""},
      {"12,,34", {12, 0, 34}, ""},
      {"7", {7, 0, 0}, ""},
      {"", {0}, ""},
      {"1,2,3,4", {1, 2}, "3,4"},
      {",", {0}, ""},
      {"5,", {5}, ""},
      {"-1,$FF,x", {-1, 255, 0}, ""},
  };
  for (const FieldCase& c : cases) {
    std::string s = c.remainder;
    std::string_view view = c.remainder;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(Int64UntilComma(s), c.fields[i]) << "\"" << c.remainder << "\" field " << i;
      EXPECT_EQ(Int64UntilComma(view), c.fields[i]) << "\"" << c.remainder << "\" field " << i;
    }
    EXPECT_EQ(s, c.left) << c.remainder;
    EXPECT_EQ(view, c.left) << c.remainder;
  }
}

}  // namespace
}  // namespace trevolo
