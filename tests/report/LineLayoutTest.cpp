// Where a line's stamp ends and its fields begin: the station's layout for its own form
// (the window's rule), the stamp's own length for another form, with the blanks or tab that
// follow it; and a byte-order mark before the first line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IsoText.h"
#include "StationAnalysis.h"
#include "TestFiles.h"

namespace trevolo::report {
namespace {

using testing::TempDir;

// The eleven fields of a data line: status 769 (drive pulse width 30) and `angle`.
std::string Fields(int angle) {
  return "769,1402000,0,180,350500,140,1051500,140,95,12," + std::to_string(angle) + "\n";
}

struct LayoutCase {
  const char* name;
  const char* format;   // nullptr: the station's own
  std::string log;      // three data lines (and maybe marker lines)
  const char* first;    // the first stamp, ISO
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.name;
}

class LineLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LineLayout, ReadsTheStampAndTheFields) {
  const LayoutCase& c = GetParam();
  TempDir dir;
  ReportSettings settings;
  if (c.format) settings.timeFormat = c.format;
  const StationReport report = AnalyseLogs({dir.Write("a.log", c.log)}, settings);
  const Figures& f = report.figures;
  EXPECT_EQ(f.lines, 3);
  EXPECT_EQ(f.unreadableStamps, 0);
  ASSERT_TRUE(f.first.has_value());
  EXPECT_EQ(IsoText(*f.first), c.first);
  ASSERT_EQ(report.rows.size(), 1u);
  const IntervalRow& row = report.rows[0];
  EXPECT_EQ(row.lines, 3);
  ASSERT_TRUE(row.SpreadOf(Quantity::kDrivePulseWidth) && row.SpreadOf(Quantity::kAngle) && row.SpreadOf(Quantity::kACenter));
  EXPECT_EQ(row.SpreadOf(Quantity::kDrivePulseWidth)->mean, 30);
  EXPECT_EQ(row.SpreadOf(Quantity::kACenter)->mean, 180);
  EXPECT_EQ(row.SpreadOf(Quantity::kAngle)->min, 41);
  EXPECT_EQ(row.SpreadOf(Quantity::kAngle)->max, 43);
}

const std::string kBom = "\xEF\xBB\xBF";

INSTANTIATE_TEST_SUITE_P(
    Forms, LineLayout,
    ::testing::Values(
        LayoutCase{"StationsOwn", nullptr,
                   "11.01.23 08:00:00.123  " + Fields(41) + "11.01.23 08:00:01.523* drive\n" +
                       "11.01.23 08:00:02.923  " + Fields(42) + "11.01.23 08:00:04.323  " +
                       Fields(43),
                   "2023-01-11T08:00:00.123"},
        LayoutCase{"StationsOwnAfterAByteOrderMark", nullptr,
                   kBom + "11.01.23 08:00:00.123  " + Fields(41) + "11.01.23 08:00:01.523  " +
                       Fields(42) + "11.01.23 08:00:02.923  " + Fields(43),
                   "2023-01-11T08:00:00.123"},
        LayoutCase{"IsoWithMilliseconds", "%Y-%m-%dT%H:%M:%S.%f",
                   "2023-01-11T08:00:00.123  " + Fields(41) + "2023-01-11T08:00:01.686  " +
                       Fields(42) + "2023-01-11T08:00:02.999  " + Fields(43),
                   "2023-01-11T08:00:00.123"},
        LayoutCase{"ShortStamp", "%d.%m.%y %H:%M:%S",
                   "11.01.23 08:00:00  " + Fields(41) + "11.01.23 08:00:01  " + Fields(42) +
                       "11.01.23 08:00:03  " + Fields(43),
                   "2023-01-11T08:00:00.000"},
        LayoutCase{"OneBlank", "%Y-%m-%dT%H:%M:%S",
                   "2023-01-11T08:00:00 " + Fields(41) + "2023-01-11T08:00:01 " + Fields(42) +
                       "2023-01-11T08:00:03 " + Fields(43),
                   "2023-01-11T08:00:00.000"},
        LayoutCase{"ATabAndAMarkerLine", "%Y-%m-%dT%H:%M:%S",
                   kBom + "2023-01-11T08:00:00\t" + Fields(41) + "2023-01-11T08:00:01* drive\n" +
                       "2023-01-11T08:00:02\t" + Fields(42) + "2023-01-11T08:00:03\t" +
                       Fields(43),
                   "2023-01-11T08:00:00.000"},
        LayoutCase{"LongFraction", "%Y-%m-%d %H:%M:%S.%f",
                   "2023-01-11 08:00:00.123456789   " + Fields(41) +
                       "2023-01-11 08:00:01.5 " + Fields(42) + "2023-01-11 08:00:02.9 " +
                       Fields(43),
                   "2023-01-11T08:00:00.123"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo::report
