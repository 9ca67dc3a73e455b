// What the page tells its reader: who made it from which logs, the answer first, which rate is
// which, and how a reloading page differs from the plain one.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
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
using support::Page;
using support::kStandIn;
using testing::SyntheticReport;

TEST(ReportPage, SaysWhichProgramMadeItWhenAndFromWhichLogs) {
  const std::string page = Page(SyntheticReport({}));
  const std::size_t made = page.find("<p class=\"made\">");
  ASSERT_NE(made, std::string::npos);
  const std::string line = page.substr(made, page.find("</p>", made) - made);
  EXPECT_NE(line.find(fmt::format("Made by trevolo2212-report ({}) on ", VersionString)),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(" UTC from station-2026-03-01.log, station-2026-03-02.log"),
            std::string::npos)
      << line;
}

// The answer in words before any figure; the deviation judged against its interval.
TEST(ReportPage, OpensWithTheAnswer) {
  StationReport report = SyntheticReport({});
  report.figures.driveOff = {{report.rows[2].start, report.rows[4].start}};
  const std::string page = Page(report);
  const std::size_t answer = page.find("<p class=\"answer\">The plane turned at 11.1800 °/h");
  ASSERT_NE(answer, std::string::npos);
  EXPECT_LT(answer, page.find("id=\"figures\""));
  const std::string sentence = page.substr(answer, page.find("</p>", answer) - answer);
  EXPECT_NE(sentence.find("within the uncertainty of Foucault's law at 48.00°"),
            std::string::npos)
      << sentence;
  EXPECT_NE(sentence.find("; the drive was off for 2.0 hours"), std::string::npos) << sentence;
  EXPECT_NE(page.find("<th>Deviation</th><td>+0.02 % (95 % interval -0.16 to +0.20 %), within "
                      "the uncertainty</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<summary>Drive off (1)</summary>"), std::string::npos);
  EXPECT_NE(page.find("<tr><td>2026-03-01 02:00:00.000</td><td>2026-03-01 04:00:00.000</td>"
                      "<td>2.000</td></tr>"),
            std::string::npos);
}

TEST(ReportPage, TellsWhichRateIsWhich) {
  const std::string page = Page(SyntheticReport({}));
  EXPECT_NE(page.find("<th>Precession rate (whole record)</th>"), std::string::npos);
  EXPECT_NE(page.find("whole number of half turns"), std::string::npos);
  EXPECT_NE(page.find("line fit"), std::string::npos);
}

TEST(ReportPage, EveryTimeChartExplainsItsMarksEvenWithoutThem) {
  StationReport report = SyntheticReport({});
  report.figures.timeBack.clear();
  report.figures.gaps.clear();
  report.figures.driveOff.clear();
  const std::string page = Page(report);
  EXPECT_EQ(Count(page, "<span class=\"swatch back\"></span> clock went back"), 6u);
  EXPECT_EQ(Count(page, "<span class=\"swatch pause\"></span> pause"), 6u);
  EXPECT_EQ(Count(page, "<span class=\"swatch drive\"></span> drive off"), 6u);
}

TEST(ReportPage, CarriesTheMeanRateForItsLine) {
  for (const double sign : {1.0, -1.0}) {
    const std::string data = DataBlock(Page(SyntheticReport({.sign = sign})));
    EXPECT_NE(data.find(fmt::format("\"meanRate\":{}", JsonNumber(sign * 11.18))),
              std::string::npos)
        << sign;
  }
  EXPECT_NE(DataBlock(Page(StationReport{})).find("\"meanRate\":null"), std::string::npos);
}

// The page of a followed station is the plain page that reads itself anew: one number tells
// them apart, and the script that keeps the zoom is the same in both. The minute a page was
// made is set aside, as two plain pages differ in it too.
TEST(ReportPage, AReloadingPageDiffersFromThePlainOneOnlyInItsPeriod) {
  const auto withoutMinute = [](std::string page) {
    const std::size_t made = page.find("<p class=\"made\">");
    if (made != std::string::npos) page.erase(made, page.find("</p>", made) - made);
    return page;
  };
  const StationReport report = SyntheticReport({});
  const std::string plain = withoutMinute(Page(report));
  EXPECT_EQ(Count(plain, "const reloadSeconds = 0;"), 1u);
  EXPECT_EQ(Count(plain, "reloadSeconds"), 3u);  // the constant, its test, its use
  EXPECT_EQ(withoutMinute(Page(report, kStandIn, 0)), plain);
  EXPECT_EQ(withoutMinute(Page(report, kStandIn, -5)), plain);
  // A browser fires a timer longer than 2^31 ms at once: the longest period is a day.
  constexpr int kMaxInt = std::numeric_limits<int>::max();
  const std::pair<int, int> periods[] = {{1, 1},         {60, 60},           {3600, 3600},
                                         {86400, 86400}, {2'147'484, 86400}, {kMaxInt, 86400}};
  for (const auto& [seconds, written] : periods) {
    std::string reloading = withoutMinute(Page(report, kStandIn, seconds));
    const std::string constant = fmt::format("const reloadSeconds = {};", written);
    ASSERT_EQ(Count(reloading, constant), 1u) << seconds;
    reloading.replace(reloading.find(constant), constant.size(), "const reloadSeconds = 0;");
    EXPECT_EQ(reloading, plain) << seconds;
  }
}

}  // namespace
}  // namespace trevolo::report
