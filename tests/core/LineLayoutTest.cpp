// The one description of a line's layout, as the reader applies it to a line it did not
// skip as a marker: the window's reading (no format), the station's form and another form
// of stamp, the byte-order mark before a log's first line.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "LineLayout.h"

namespace trevolo {
namespace {

struct LayoutCase {
  const char* name;
  const char* format;  // "" for the station's form, nullptr for none (the window's)
  std::string line;
  bool first;         // the first line of its log
  bool data;          // false: a marker line of the format's layout
  const char* stamp;  // the stamp's text
  bool readable;      // whether the stamp was read
  uint16_t Status;    // the first field
  double angle;       // the eleventh
  uint16_t Hour;      // characters 10 and 11 of the line as it came, whatever the format
};

// A case by its name in the test list (not as the bytes of its object).
void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string kFields = "769,1402000,0,180,350500,140,1051500,140,95,12,33";
const std::string kStation = "11.01.23 08:15:00.000";
const std::string kMark = std::string(kByteOrderMark);

const LayoutCase kCases[] = {
    {"WindowReadsNoStamp", nullptr, kStation + "  " + kFields, true, true, "11.01.23 08:15:00.000",
     false, 769, 33, 8},
    // The window keeps a byte-order mark in its stamp and reads the fields three
    // characters early: the first is "0  769".
    {"WindowKeepsTheMark", nullptr, kMark + kStation + "  " + kFields, true, true,
     "\xEF\xBB\xBF"
     "11.01.23 08:15:00.",
     false, 0, 33, 23},
    {"Station", "", kStation + "  " + kFields, false, true, "11.01.23 08:15:00.000", true, 769, 33,
     8},
    {"StationStampWrong", "", "41.01.23 08:15:00.000  " + kFields, false, true,
     "41.01.23 08:15:00.000", false, 769, 33, 8},
    {"StationMarkOnFirstLine", "", kMark + kStation + "  " + kFields, true, true,
     "11.01.23 08:15:00.000", true, 769, 33, 23},
    // Only before a log's first line is the mark no part of the stamp.
    {"StationMarkLater", "", kMark + kStation + "  " + kFields, false, true,
     "\xEF\xBB\xBF"
     "11.01.23 08:15:00.",
     false, 0, 33, 23},
    {"StationMarkerAfterTheMark", "", kMark + kStation + "* note", true, false, "", true, 0, 0, 0},
    {"OtherForm", "%Y-%m-%dT%H:%M:%S", "2023-01-11T08:15:00 \t " + kFields, false, true,
     "2023-01-11T08:15:00", true, 769, 33, 0},
    {"OtherFormMarker", "%Y-%m-%dT%H:%M:%S", "2023-01-11T08:15:00\t* note", false, false, "", true,
     0, 0, 0},
    {"OtherFormMarkOnFirstLine", "%Y-%m-%dT%H:%M:%S", kMark + "2023-01-11T08:15:00 " + kFields,
     true, true, "2023-01-11T08:15:00", true, 769, 33, 0},
    // A stamp that does not read leaves no fields to read.
    {"OtherFormStampWrong", "%Y-%m-%dT%H:%M:%S", "2023-01-41T08:15:00 " + kFields, false, true,
     "2023-01-41T08:15:00", false, 0, 0, 0},
    {"OtherFormNothingAfterTheStamp", "%Y-%m-%dT%H:%M:%S", "2023-01-11T08:15:00  ", false, true,
     "2023-01-11T08:15:00", true, 0, 0, 0},
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ReadsTheStampAndTheFields) {
  const LayoutCase& c = GetParam();
  std::optional<StampFormat> format;
  if (c.format) format = *c.format ? StampFormat(c.format) : StampFormat();
  const LineLayout layout(format ? &*format : nullptr);
  LineValues v;
  v.Status = 1;  // every line overwrites the fields
  std::string_view stamp;
  std::optional<Millis> moment;
  ASSERT_EQ(layout.Read(c.line, c.first, v, stamp, moment), c.data);
  if (!c.data) return;
  EXPECT_EQ(stamp, c.stamp);
  EXPECT_EQ(moment.has_value(), c.readable);
  EXPECT_EQ(v.Status, c.Status);
  EXPECT_EQ(v.PrecessionAngle_Degrees, c.angle);
  EXPECT_EQ(v.Hour, c.Hour);
  EXPECT_EQ(v.DrivePulseWidth, c.Status == 769 ? 30 : 0);
}

INSTANTIATE_TEST_SUITE_P(LineLayout, LayoutTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineLayout, TheStationsStampIsItsMoment) {
  const StampFormat station;
  const LineLayout layout(&station);
  LineValues v;
  std::string_view stamp;
  std::optional<Millis> moment;
  ASSERT_TRUE(layout.Read("01.01.00 00:00:00.001  1", false, v, stamp, moment));
  EXPECT_EQ(moment, Millis{946684800001});
}

}  // namespace
}  // namespace trevolo
