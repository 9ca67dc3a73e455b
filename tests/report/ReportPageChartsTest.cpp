// The page's chart data: it keeps spikes when it thins, shows what is missing as missing, and
// writes no number a browser could not read.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <string>
#include <utility>

#include "ChartData.h"
#include "EllipseChart.h"
#include "IoError.h"
#include "ReportPage.h"
#include "ReportPageTestSupport.h"
#include "SyntheticReport.h"
#include "TestFiles.h"
#include "Version.h"

namespace trevolo::report {
namespace {

using support::Count;
using support::DataBlock;
using support::Member;
using support::Page;
using testing::SyntheticReport;

// One row in 100,000 gets an outlier in three of its quantities, and each outlier is then looked
// for in the thinned chart data as text.
TEST(ReportPage, ThinningKeepsASingleSpike) {
  StationReport report = SyntheticReport({.rows = 100'000, .intervalMinutes = 1});
  IntervalRow& spiked = report.rows[73'457];
  ASSERT_TRUE(spiked.SpreadOf(Quantity::kDrivePulseWidth));
  // Only the greatest value is raised and the mean stays, so the spike survives only if a bucket
  // keeps its members' maximum. It is written last in its triple, hence the search for ",987.25]".
  spiked.SpreadOf(Quantity::kDrivePulseWidth)->max = 987.25;
  ASSERT_TRUE(spiked.SpreadOf(Quantity::kAngle));
  spiked.SpreadOf(Quantity::kAngle)->mean -= 4321.5;
  spiked.rateDegPerHour = 555.5;
  const std::string data = DataBlock(Page(report));
  const std::string drive = Member(data, "drive");
  EXPECT_NE(drive.find(",987.25]"), std::string::npos);
  // The angle is drawn less its line: the spiked interval is the least of its bucket.
  const auto line = AngleLineOf(report);
  ASSERT_TRUE(line);
  // The range holds the spiked row alone, so this gives its own distance from the line, unmixed
  // with its neighbours.
  const auto spike = AngleLessLine(report.rows, 73'457, 73'458, *line);
  ASSERT_TRUE(spike);
  EXPECT_LT(spike->mean, -4000);
  // The opening bracket ties the number to the first place of a triple, that of the least; a spike
  // merely averaged into the mean would not match.
  EXPECT_NE(Member(data, "angle").find("[" + JsonNumber(spike->mean) + ","), std::string::npos);
  EXPECT_NE(Member(data, "rate").find(",555.5]"), std::string::npos);
  // The rate against direction keeps its extremes too.
  EXPECT_NE(Member(data, "direction").find(",["), std::string::npos);
  EXPECT_NE(Member(data, "direction").find("555.5"), std::string::npos);
  // Thinned: a few thousand points (the buckets and a break at the pause), not 100,000.
  const std::size_t points = Count(drive, "],[") + 1;
  // A point of the drive series holds one triple or null, so "],[" stands only between points and
  // n points give n - 1 matches. The one extra point allowed is the break at the pause.
  EXPECT_LE(points, kMaxChartPoints + 1);
  // The lower bound catches thinning that throws away far more than it needs to.
  EXPECT_GE(points, kMaxChartPoints / 2);
  EXPECT_LT(data.size(), 2'000'000u);
}

// Values go missing in two ways here: optionals that are empty, and numbers that are present but
// not finite. Both must reach the chart data as null, and empty figures must read n/a in the
// tables.
TEST(ReportPage, EmptyOptionalsAreNullAndNotAvailable) {
  StationReport report = SyntheticReport({.rows = 10, .latitude = false});
  // The rate itself stays and only its interval goes, so the page must still write the rate, with
  // "(95 % interval n/a)" beside it.
  report.figures.rate->ci95.reset();
  report.figures.halfPeriodHours.reset();
  report.figures.azimuth.reset();
  report.rows[2].rateDegPerHour.reset();
  report.rows[4].SpreadOf(Quantity::kDrivePulseWidth).reset();
  report.rows[5].rateDegPerHour = std::numeric_limits<double>::quiet_NaN();
  report.rows[6].SpreadOf(Quantity::kACenter) = Spread{std::numeric_limits<double>::infinity(), 0, 1};
  report.rows[7].SpreadOf(Quantity::kEllipse)->max = -std::numeric_limits<double>::infinity();
  const std::string page = Page(report);
  const std::string data = DataBlock(page);
  EXPECT_NE(data.find("\"expected\":null"), std::string::npos);
  EXPECT_NE(data.find("\"hasFit\":false"), std::string::npos);
  EXPECT_NE(Member(data, "rate").find("null"), std::string::npos);
  EXPECT_NE(Member(data, "drive").find("null"), std::string::npos);
  // What the page writes from the report: the figures and the chart data (the page's own
  // script may well say isNaN).
  const std::string written = page.substr(0, page.find("<script type=")) + data;
  // The search is by plain substring and minds case, so "nan" and "NaN" are both listed. It also
  // means that the page's wording ahead of the data may not contain a word such as "information",
  // which holds "inf".
  for (const char* never : {"nan", "NaN", "inf", "Infinity"}) {
    EXPECT_EQ(written.find(never), std::string::npos) << never;
  }
  // The expected rate and the deviation are not reset above; they are missing because the report
  // was made without a latitude.
  EXPECT_NE(page.find("<th>Expected rate (Foucault)</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>Deviation</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>Half period</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>Azimuth: phase θ0</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("(95 % interval n/a)"), std::string::npos);
  EXPECT_NE(page.find("No latitude given (--latitude)"), std::string::npos);
}

// A default report has no rows, yet its series must be there as empty arrays, and the closing tag
// shows that the page was written to its end.
TEST(ReportPage, AnEmptyReportIsAPageToo) {
  const std::string page = Page(StationReport{});
  EXPECT_NE(page.find("<th>First line</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>Precession rate (whole record)</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("\"angle\":[]"), std::string::npos);
  EXPECT_NE(page.find("\"direction\":[]"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
}

// The angle is drawn less Foucault's line, which starts on the first interval's mean angle
// and turns the way the plane turned; without a latitude, less the mean rate's line.
TEST(ReportPage, AngleIsDrawnLessFoucaultsLineTurningAsThePlaneTurned) {
  // The four combinations cover both choices of line and both senses of turning.
  for (const bool latitude : {true, false}) {
    for (const double sign : {1.0, -1.0}) {
      SCOPED_TRACE(fmt::format("latitude {}, sign {}", latitude, sign));
      const StationReport report =
          SyntheticReport({.rows = 24, .latitude = latitude, .sign = sign});
      const std::string data = DataBlock(Page(report));
      const std::string angle = Member(data, "angle");
      const IntervalRow& first = report.rows[0];
      // A point stands at the middle of its interval: for a full hour, 1,800,000 ms after the
      // start.
      const Millis x = first.start + (first.end - first.start) / 2;
      // [time, [least, mean, greatest] less the line, [0, 0, 0]]: the line starts on the mean.
      EXPECT_EQ(angle.find(fmt::format("[{},[0,0,0],[0,0,0]]", x)), 1u) << angle.substr(0, 200);
      // In degrees an hour: at 48° the law gives 15.0411 · 0.74314, about 11.178, and about
      // -11.178 when the plane turned the other way.
      const double slope = latitude ? sign * 15.0411 * std::sin(48 * std::numbers::pi / 180)
                                    : report.figures.rate->value;
      const double second =
          report.rows[1].SpreadOf(Quantity::kAngle)->mean - (first.SpreadOf(Quantity::kAngle)->mean + slope);  // an hour later
      // JsonNumber rounds the expected value just as the page's numbers are rounded. The same text
      // stands three times because the least, mean and greatest angle of this synthetic row
      // coincide.
      const std::string less = JsonNumber(second);
      EXPECT_NE(angle.find(fmt::format("[{},[{},{},{}],[0,0,0]]", x + 3'600'000, less, less, less)),
                std::string::npos)
          << angle.substr(0, 300);
      EXPECT_NE(data.find(latitude ? "\"angleLine\":\"law\"" : "\"angleLine\":\"mean\""),
                std::string::npos);
    }
  }
  // The expected rate among the data must carry the sign of the turning too, not only the line
  // under the angle.
  for (const double sign : {1.0, -1.0}) {
    const StationReport report = SyntheticReport({.rows = 24, .sign = sign});
    const double expected = sign * 15.0411 * std::sin(48 * std::numbers::pi / 180);
    EXPECT_NE(DataBlock(Page(report)).find(fmt::format("\"expected\":{}", JsonNumber(expected))),
              std::string::npos);
  }
}

// What the ellipse explains: the rates less direction terms against P in P's order, the
// fitted and the theory's line at the two ends, and a note that says which lines there are.
TEST(ReportPage, EllipseChartDrawsTheRatesAgainstPWithItsLines) {
  for (const bool length : {true, false}) {
    SCOPED_TRACE(length ? "with a length" : "without");
    // Leaving out the latitude also leaves this synthetic report without the theory's line, so one
    // switch serves for both cases.
    const StationReport report = SyntheticReport({.rows = 24, .latitude = length});
    const std::string page = Page(report);
    const std::string data = DataBlock(page);
    const std::string ellipse = Member(data, "ellipse");
    const Ellipse& e = report.figures.ellipse;
    double least = 1e300;
    const IntervalRow* lowest = nullptr;
    std::size_t withP = 0;
    // Finds the row that must come first once the points are sorted by P, and counts the rows that
    // can be drawn. A row that lacks P or the rate less direction gives no point.
    for (const IntervalRow& r : report.rows) {
      if (!r.pMm2 || !r.rateLessDirection) continue;
      ++withP;
      if (*r.pMm2 < least) least = *r.pMm2, lowest = &r;
    }
    ASSERT_TRUE(lowest);
    // The first point is P, the rate and the fitted line at that P, with the theory's line as a
    // fourth number if there is one. The bracket stays open until the search, so a point with one
    // number too many or too few does not match.
    std::string first =
        fmt::format("[[{},{},{}", JsonNumber(least), JsonNumber(*lowest->rateLessDirection),
                    JsonNumber(*e.lineAt + e.slope->value * least));
    if (length) first += "," + JsonNumber(*e.theoryLineAt + *e.theorySlope * least);
    EXPECT_EQ(ellipse.find(first + "]"), 0u) << ellipse.substr(0, 200);
    // With so few rows nothing is thinned: each row that has both values is a point.
    EXPECT_EQ(Count(ellipse, "],[") + 1, withP);
    EXPECT_NE(data.find(length ? "\"ellipseLines\":[true,true]" : "\"ellipseLines\":[true,false]"),
              std::string::npos);
    EXPECT_EQ(page.find("Airy's slope for the given length") != std::string::npos, length);
  }
}

TEST(ReportPage, PausesAreShadedAndBreakTheLines) {
  const StationReport report = SyntheticReport({.rows = 48});
  const std::string data = DataBlock(Page(report));
  const Span& gap = report.figures.gaps.at(0);
  EXPECT_NE(data.find(fmt::format("\"gaps\":[[{},{}]]", gap.from, gap.to)), std::string::npos);
  // The break is a point with null at the middle of the pause; without it the chart would join the
  // two sides with a line.
  const Millis middle = gap.from + (gap.to - gap.from) / 2;
  EXPECT_NE(Member(data, "drive").find(fmt::format("[{},null]", middle)), std::string::npos);
  EXPECT_NE(data.find(fmt::format("\"timeBack\":[{}]", report.figures.timeBack.at(0).at)),
            std::string::npos);
}

TEST(ReportPage, DriveOutagesAreShaded) {
  StationReport report = SyntheticReport({.rows = 48});
  EXPECT_NE(DataBlock(Page(report)).find("\"driveOff\":[],"), std::string::npos);
  // The second outage starts 5 ms into an interval, so spans must be written as they are and not
  // widened to interval borders.
  report.figures.driveOff = {{report.rows[2].start, report.rows[4].start},
                             {report.rows[40].start + 5, report.rows[41].end}};
  const std::string data = DataBlock(Page(report));
  // The closing "]]," makes sure that no further span follows the two.
  EXPECT_NE(data.find(fmt::format("\"driveOff\":[[{},{}],[{},{}]],", report.rows[2].start,
                                  report.rows[4].start, report.rows[40].start + 5,
                                  report.rows[41].end)),
            std::string::npos);
}

TEST(ReportPage, NumbersKeepTheirPointUnderACommaLocale) {
  // A null locale only asks for the current one. The answer is copied because a later setlocale
  // call may overwrite the text it points to.
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  // This has to come before std::locale is made below, whose constructor throws if the system
  // lacks the locale.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // C and C++ formatting each follow a locale of their own, so both are switched to the one with
  // the decimal comma.
  const std::locale savedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
  const std::string page = Page(SyntheticReport({.rows = 24}));
  // The C++ locale goes back first: setting a named global locale also sets the C one, which would
  // undo the line after it. Both are back before the checks, so a failed check leaves no comma
  // locale to later tests.
  std::locale::global(savedGlobal);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_NE(page.find("<th>Precession rate (whole record)</th><td>11.1800 °/h (95 % interval 11.1600 to 11.2000)"),
            std::string::npos);
  EXPECT_NE(page.find("<th>Latitude</th><td>48.0000°</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>First line</th><td>2026-03-01 00:00:00.000</td>"), std::string::npos);
  EXPECT_EQ(JsonNumber(-0.125), "-0.125");
}

// JSON has no NaN or infinity, so these become null. Finite numbers keep seven significant digits
// at most: 96000.123 becomes 96000.12.
TEST(ReportPage, JsonNumbers) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {kInf, "null"},
      {-kInf, "null"},
      {0, "0"},
      {11.18, "11.18"},
      {96000.123, "96000.12"},
      {-1e-9, "-1e-09"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(JsonNumber(value), text) << value;
  EXPECT_EQ(JsonNumber(std::optional<double>()), "null");
}

// The fit is present but one of its terms is NaN. The point at 90 must stay in the list with null
// in place of a number, as a bare nan would make the whole data block unreadable as JSON.
TEST(ReportPage, AFitThatIsNoNumberDrawsNoCurve) {
  StationReport report = SyntheticReport({.rows = 48});
  report.figures.azimuth->r0DegPerHour = std::numeric_limits<double>::quiet_NaN();
  const std::string direction = Member(DataBlock(Page(report)), "direction");
  EXPECT_NE(direction.find("[90,null,null]"), std::string::npos);
  EXPECT_EQ(direction.find("nan"), std::string::npos);
}

}  // namespace
}  // namespace trevolo::report
