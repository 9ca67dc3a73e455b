// The parameter file's texts and the boxes: the exponent form it writes and reads back, the
// boxes' texts, and the values taken from the boxes by the real and the integer rule.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Conversions.h"
#include "IoError.h"
#include "ParameterFile.h"
#include "ParameterFileTestSupport.h"
#include "SettingsTestSupport.h"

namespace trevolo {
namespace {

using namespace testing;  // the helpers of the settings tests

// ---------------------------------------------------------------------------------------
// Texts

struct RealTextCase {
  double value;
  const char* text;
};

TEST(ScaleFileText, WritesTheTwentyFourCharacterExponentForm) {
  // The 24 characters are a sign place, 17 digits with their point, and E with a sign and three
  // digits: 1 + 18 + 5. Zero is written without a sign even for -0.0. With 17 digits 0.1 shows the
  // double that is really stored, hence the 1 in the last place.
  const RealTextCase cases[] = {
      {1, " 1.0000000000000000E+000"},        {0.5, " 5.0000000000000000E-001"},
      {-2.25, "-2.2500000000000000E+000"},    {0, " 0.0000000000000000E+000"},
      {-0.0, " 0.0000000000000000E+000"},     {0.1, " 1.0000000000000001E-001"},
      {100, " 1.0000000000000000E+002"},      {1e-300, " 1.0000000000000000E-300"},
      {1e300, " 1.0000000000000001E+300"},    {-1.5e-5, "-1.5000000000000000E-005"},
      {2.5e-7, " 2.4999999999999999E-007"},   {1e23, " 9.9999999999999992E+022"},
      {5e-324, " 4.9406564584124654E-324"},   {DBL_MAX, " 1.7976931348623157E+308"},
      {-DBL_MAX, "-1.7976931348623157E+308"}, {kInf, "                    +Inf"},
      {-kInf, "                    -Inf"},    {kNan, "                     Nan"},
  };
  for (const RealTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScaleFileText(c.value), c.text);
  }
}

TEST(ScaleFileText, ReadsBackToTheVeryValueWritten) {
  // Seventeen digits are what it takes for every double to survive a save and a read.
  std::mt19937_64 bits(2212);
  std::vector<double> values = {0.1, 1.0 / 3, 2.0 / 3, 5e-324, DBL_MIN, DBL_MAX, -kInf, kInf};
  while (values.size() < 2000) {
    double v;
    const uint64_t pattern = bits();
    // Copying a random pattern into the double spreads the values over the whole range of
    // exponents. NaN is left out since its text holds no payload and could not restore the same
    // bits.
    std::memcpy(&v, &pattern, sizeof v);
    if (!std::isnan(v)) values.push_back(v);
  }
  for (double v : values) {
    const std::string text = ScaleFileText(v);
    ASSERT_EQ(text.size(), 24u) << text;
    bool ok = false;
    const double back = FrVal(text, &ok);
    ASSERT_TRUE(ok) << text;
    // Compares bits, which is stricter than ==. A -0.0 among the values would fail here, being
    // written without its sign.
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text << " read back as " << back;
  }
}

TEST(BoxTexts, ScalesShowTwoDecimalsOffsetsSixWide) {
  // Five characters is a least width, not a limit: 100 needs six and gets them.
  const std::pair<double, const char*> scales[] = {
      {1, " 1.00"},     {0.5, " 0.50"},   {12.5, "12.50"}, {100, "100.00"},
      {-2.25, "-2.25"}, {0.126, " 0.13"}, {0, " 0.00"}};
  for (const auto& [value, text] : scales) EXPECT_EQ(ScaleBoxText(value), text) << value;

  const std::pair<int32_t, const char*> offsets[] = {{0, "     0"},
                                                     {-25, "   -25"},
                                                     {-7, "    -7"},
                                                     {123456, "123456"},
                                                     {INT32_MIN, "-2147483648"}};
  for (const auto& [value, text] : offsets) EXPECT_EQ(OffsetBoxText(value), text) << value;
}

TEST(BoxTexts, InfiniteAndNotANumberScalesReadBackFromTheirBoxes) {
  for (double v : {kInf, -kInf, kNan}) {
    const std::string text = ScaleBoxText(v);
    bool ok = false;
    // The flag is checked apart from the value, because the value alone does not say whether the
    // text was accepted as a number.
    EXPECT_TRUE(SameValue(FrVal(text, &ok), v)) << '"' << text << '"';
    EXPECT_TRUE(ok) << '"' << text << '"';
  }
}

// ---------------------------------------------------------------------------------------
// Boxes to values

struct ScaleBoxCase {
  const char* text;
  double scale;
};
struct OffsetBoxCase {
  const char* text;
  int32_t offset;
};

TEST(ParametersFromTexts, ScaleBoxesFollowTheRealRule) {
  // Leading blanks are allowed, but a blank after the number, a tab before it or a comma makes the
  // whole text 0: 1,5 gives 0 and not 1. The file reader differs here, as it passes over a leading
  // tab.
  const ScaleBoxCase cases[] = {{"0.5", 0.5},   {"1,5", 0},   {"abc", 0},      {"1.5 ", 0},
                                {" 1.5", 1.5},  {"", 0},      {"inf", kInf},   {"1e2", 100},
                                {"15e-1", 1.5}, {"\t1.5", 0}, {"-2.25", -2.25}};
  // Eleven cases share ten boxes, so the last one goes into box 2 again.
  int i = 0;
  for (const ScaleBoxCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Each case goes into another box, so a mix-up of box numbers shows.
    const int box = kFirstParameterTrace + i++ % 10;
    ParameterTexts scaleTexts, offsetTexts;
    scaleTexts.fill("9");
    offsetTexts.fill("9");
    scaleTexts[box] = c.text;
    ScaleArray Scale = SentinelScales();
    OffsetArray Offset = SentinelOffsets();
    ParametersFromTexts(scaleTexts, offsetTexts, Scale, Offset);
    for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
      EXPECT_EQ(Scale[n], n == box ? c.scale : 9) << "Scale_" << n;
      EXPECT_EQ(Offset[n], 9) << "Offset_" << n;
    }
  }
}

TEST(ParametersFromTexts, OffsetBoxesFollowTheIntegerRuleKeepingTheLow32Bits) {
  // Only the low 32 bits are kept: 2147483648 is hex 80000000, which reads as INT32_MIN, and
  // -2147483649 ends in 7FFFFFFF, which is INT32_MAX. A text that is no whole number, such as 12.5
  // or 7 with a blank after it, gives 0.
  const OffsetBoxCase cases[] = {
      {"12.5", 0}, {"  -7", -7}, {"4294967297", 1},         {"$1F", 31},
      {"", 0},     {"7 ", 0},    {"2147483648", INT32_MIN}, {"-2147483649", INT32_MAX}};
  int i = 0;
  for (const OffsetBoxCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Counts down from box 11, so the eight cases use boxes 11 to 4.
    const int box = kLastParameterTrace - i++ % 10;
    ParameterTexts scaleTexts, offsetTexts;
    scaleTexts.fill("9");
    offsetTexts.fill("9");
    offsetTexts[box] = c.text;
    ScaleArray Scale = SentinelScales();
    OffsetArray Offset = SentinelOffsets();
    ParametersFromTexts(scaleTexts, offsetTexts, Scale, Offset);
    for (int n = kFirstParameterTrace; n <= kLastParameterTrace; ++n) {
      EXPECT_EQ(Offset[n], n == box ? c.offset : 9) << "Offset_" << n;
      // The scale of the same number must stay 9, which would show an offset text taken as a
      // scale.
      EXPECT_EQ(Scale[n], 9) << "Scale_" << n;
    }
  }
}

}  // namespace
}  // namespace trevolo
