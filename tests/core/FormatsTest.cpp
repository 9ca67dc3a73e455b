/*
 * Checks the fixed-point and integer texts against a table, first under the locale the program
 * starts with and then under one whose decimal point is a comma. Both runs share CheckFormats, so
 * a new case is covered under both locales.
 */
#include "Formats.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "Conversions.h"

namespace trevolo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct FormatCase {
  double value;
  int width;
  int decimals;
  const char* text;
};

const FormatCase kFixed[] = {
    {1234.5678, 6, 2, "1234.57"},  // wider than 6: shown whole
    {5, 3, 2, "5.00"},
    {12.34, 5, 1, " 12.3"},
    {1, 5, 2, " 1.00"},
    {0.5, 5, 2, " 0.50"},
    {100, 5, 2, "100.00"},
    {-2.25, 5, 2, "-2.25"},
    {0.126, 5, 2, " 0.13"},
    {-0.04, 5, 1, " -0.0"},
    {kInf, 6, 2, "   Inf"},
    {-kInf, 5, 1, " -Inf"},
    {std::nan(""), 3, 2, "Nan"},
    {std::nan(""), 6, 2, "   Nan"},
};

void CheckFormats() {
  for (const FormatCase& c : kFixed) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text) << c.value;
  }
  // The width only pads on the left: 7 in width 2 gains one blank, while 1234567 in width 2 keeps
  // all its digits.
  EXPECT_EQ(FormatInt(65535, 6), " 65535");
  EXPECT_EQ(FormatInt(1000, 10), "      1000");
  EXPECT_EQ(FormatInt(7, 2), " 7");
  EXPECT_EQ(FormatInt(-25, 6), "   -25");
  EXPECT_EQ(FormatInt(1234567, 2), "1234567");
  EXPECT_EQ(FrVal("1.5"), 1.5);
}

TEST(Formats, FixedAndIntegerTexts) { CheckFormats(); }

// Qt adopts the user's locale for the C library on Linux; the numbers must not care.
TEST(Formats, DecimalPointStaysADotUnderACommaLocale) {
  // A null locale only asks for the current one. The answer is copied because a later setlocale
  // call may overwrite it.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  }
  // Makes sure the comma is really in force, since otherwise the second run would merely repeat
  // the first.
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  CheckFormats();
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
}  // namespace trevolo
