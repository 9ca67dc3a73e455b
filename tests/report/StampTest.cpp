// Time stamps of the station and of other forms, to the millisecond.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "IsoText.h"
#include "StampFormat.h"

namespace trevolo::report {
namespace {

// Checks StampFormat and IsoText against a table of texts. Each case gives a format, a text and
// either the ISO text expected or nullptr where Read must return an empty optional. Valid cases
// are compared through IsoText, so they exercise reading and writing together, while the last test
// pins both to plain millisecond counts. Formats that cannot give a moment must already throw in
// the constructor.
struct StampCase {
  const char* format;  // nullptr: the station's own form
  const char* text;
  const char* iso;  // nullptr: not a stamp
};

// A case by its name in the test list (not as the bytes of its object).
void PrintTo(const StampCase& c, std::ostream* out) {
  *out << c.text;
}

class StampRead : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampRead, GivesTheMomentOrNothing) {
  const StampCase& c = GetParam();
  const StampFormat format = c.format ? StampFormat(c.format) : StampFormat();
  const std::optional<Millis> t = format.Read(c.text);
  if (c.iso) {
    // ASSERT, not EXPECT: the next line dereferences the optional, which must not happen when it
    // is empty.
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(IsoText(*t), c.iso) << c.text;
  } else {
    // The streamed message is evaluated only when the expectation fails, and then t holds a value,
    // so *t is valid here.
    EXPECT_FALSE(t.has_value()) << c.text << " read as " << IsoText(*t);
  }
}

// Fractions are padded on the right and cut, not rounded: ".4" is 400 ms and ".4567" is 456 ms.
// Several bad texts, such as the one with a leading blank, have the 21 characters of the fixed
// layout, so length alone cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, StampRead,
    ::testing::Values(
        StampCase{nullptr, "11.01.23 08:00:01.400", "2023-01-11T08:00:01.400"},
        StampCase{nullptr, "31.12.99 23:59:59.999", "2099-12-31T23:59:59.999"},
        StampCase{nullptr, "01.01.00 00:00:00.000", "2000-01-01T00:00:00.000"},
        StampCase{nullptr, "29.02.24 12:00:00.000", "2024-02-29T12:00:00.000"},
        // Not the fixed layout, still the station's form.
        StampCase{nullptr, "1.1.23 8:00:01.4", "2023-01-01T08:00:01.400"},
        StampCase{nullptr, "11.01.23 08:00:01.4567", "2023-01-11T08:00:01.456"},
        // No such day or time.
        StampCase{nullptr, "29.02.23 12:00:00.000", nullptr},
        StampCase{nullptr, "31.04.23 12:00:00.000", nullptr},
        StampCase{nullptr, "00.01.23 12:00:00.000", nullptr},
        StampCase{nullptr, "11.13.23 12:00:00.000", nullptr},
        StampCase{nullptr, "11.01.23 24:00:00.000", nullptr},
        StampCase{nullptr, "11.01.23 08:60:00.000", nullptr},
        StampCase{nullptr, "11.01.23 08:00:60.000", nullptr},
        // Not the form at all.
        StampCase{nullptr, "", nullptr}, StampCase{nullptr, "11.01.23", nullptr},
        StampCase{nullptr, "11/01/23 08:00:01.400", nullptr},
        StampCase{nullptr, "11.01.23 08:00:01.40x", nullptr},
        StampCase{nullptr, "11.01.23 08:00:01.", nullptr},
        StampCase{nullptr, " 11.01.23 08:00:01.40", nullptr},
        StampCase{nullptr, "11.01.23 -8:00:01.400", nullptr},
        // Other forms.
        StampCase{"%Y-%m-%dT%H:%M:%S", "2023-01-11T08:00:01  ", "2023-01-11T08:00:01.000"},
        StampCase{"%Y-%m-%d %H:%M:%S.%f", "2023-01-11 08:00:01.25", "2023-01-11T08:00:01.250"},
        StampCase{"%m/%d/%y %H%M%S", "01/11/23 080001", "2023-01-11T08:00:01.000"},
        StampCase{"%d%%%m%%%Y", "11%01%2023", "2023-01-11T00:00:00.000"},
        StampCase{"%Y-%m-%dT%H:%M:%S", "2023-01-11T08:00:01Z", nullptr},
        StampCase{"%Y-%m-%d", "2023-02-30", nullptr},
        // %Y is the whole year: a year of fewer digits is no year of the Roman empire.
        StampCase{"%Y-%m-%d", "23-01-11", nullptr}, StampCase{"%Y-%m-%d", "023-01-11", nullptr},
        StampCase{"%d.%m.%Y", "11.01.23", nullptr},
        StampCase{"%d.%m.%Y", "11.01.0023", "0023-01-11T00:00:00.000"}));

// In order: an unknown letter, a lone % at the end, a time without a date, and a date without a
// year.
TEST(StampFormat, RefusesFormatsItCannotRead) {
  for (const char* format : {"%d.%m.%y %q", "%d.%m.%y %", "%H:%M:%S", "%d.%m %H"}) {
    EXPECT_THROW(StampFormat{format}, std::invalid_argument) << format;
  }
}

TEST(StampFormat, CountsMillisecondsFrom1970) {
  // Comparing the optional itself makes a failed read fail the test, since an empty optional
  // equals no value.
  EXPECT_EQ(StampFormat("%Y-%m-%d").Read("1970-01-02"), 86400000);
  EXPECT_EQ(StampFormat().Read("01.01.00 00:00:00.001"), Millis{946684800001});
  // A moment before 1970 must round down to the previous day, not towards zero.
  EXPECT_EQ(IsoText(-1), "1969-12-31T23:59:59.999");
}

}  // namespace
}  // namespace trevolo::report
