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

// Without a slope for the ellipse, the rate as measured is judged, and the answer says that
// the ellipse's share is in it.
TEST(ReportPage, SaysWhenTheEllipsesShareIsNotTakenOut) {
  StationReport report = SyntheticReport({});
  report.figures.ellipse = {};
  const std::string page = Page(report);
  const std::size_t answer = page.find("<p class=\"answer\">The plane turned at 11.1800 °/h");
  ASSERT_NE(answer, std::string::npos);
  const std::string sentence = page.substr(answer, page.find("</p>", answer) - answer);
  EXPECT_NE(sentence.find("within the uncertainty of Foucault's law at 48.00°"),
            std::string::npos)
      << sentence;
  EXPECT_NE(sentence.find("; the ellipse's share is not taken out, over "), std::string::npos)
      << sentence;
}

// The answer in words before any figure: the deviation of the rate without the ellipse's
// share judged against its interval, then the share and the rate as measured. The rate as
// measured is within the uncertainty of Foucault's law here; without the share it is not.
TEST(ReportPage, OpensWithTheAnswer) {
  StationReport report = SyntheticReport({});
  report.figures.driveOff = {{report.rows[2].start, report.rows[4].start}};
  const std::string page = Page(report);
  const std::size_t answer = page.find(
      "<p class=\"answer\">Without the ellipse's share the plane turned 1.05 % slower than "
      "Foucault's law gives at 48.00° (95 %: 0.78 to 1.32 %)");
  ASSERT_NE(answer, std::string::npos) << page.substr(page.find("class=\"answer\""), 400);
  EXPECT_LT(answer, page.find("id=\"figures\""));
  const std::string sentence = page.substr(answer, page.find("</p>", answer) - answer);
  EXPECT_NE(sentence.find("; the ellipse added +0.1200 °/h, and the rate as measured, "
                          "11.1800 °/h, is +0.02 % off"),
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

// The header names the station and the span of its logs; a long list of logs is folded to
// its first and last names and a count, its whole list one click away.
TEST(ReportPage, HeaderNamesTheSpanAndFoldsALongListOfLogs) {
  struct Case {
    std::size_t logs;
    bool folded;
  };
  for (const Case c : {Case{1, false}, Case{4, false}, Case{5, true}, Case{366, true}}) {
    StationReport report = SyntheticReport({});
    report.logs.clear();
    for (std::size_t i = 0; i < c.logs; ++i) report.logs.push_back(fmt::format("day-{:03}.log", i));
    const std::string page = Page(report);
    const std::string last = fmt::format("day-{:03}.log", c.logs - 1);
    const std::string named =
        c.folded ? fmt::format("day-000.log … {} ({} logs)", last, c.logs)
        : c.logs == 1 ? std::string("day-000.log")
                      : fmt::format("day-000.log, day-001.log, day-002.log, {}", last);
    EXPECT_NE(page.find("<title>Station hall: report of " + named + "</title>"), std::string::npos)
        << c.logs;
    EXPECT_NE(page.find(" UTC from " + named + "</p>"), std::string::npos) << c.logs;
    // In the title and the header's line, or in the folded list only; and in the data.
    EXPECT_EQ(Count(page, "day-001.log"), c.logs > 1 ? (c.folded ? 2u : 3u) : 0u) << c.logs;
    EXPECT_EQ(page.find(fmt::format("<summary>All {} logs</summary>", c.logs)) != std::string::npos,
              c.folded)
        << c.logs;
    EXPECT_NE(page.find("<h1>Station report: hall</h1>\n<p class=\"span\">Logs from 2026-03-01 "
                        "00:00:00 to 2026-03-03 23:59:57 (station clock): 3.0 days.</p>"),
              std::string::npos)
        << c.logs;
  }
  StationReport day = SyntheticReport({.rows = 24});
  EXPECT_NE(Page(day).find("Logs from 2026-03-01 00:00:00 to 2026-03-01 23:59:57 (station clock): "
                           "24.0 hours."),
            std::string::npos);
  EXPECT_NE(Page(StationReport{}).find("<p class=\"span\">No line with a readable stamp.</p>"),
            std::string::npos);
}

// The direction chart's points are the rates as measured; its curve is without the ellipse's
// share when it was fitted with the ellipse's term, and the caption says by how much the
// points then sit off it.
TEST(ReportPage, DirectionCaptionSaysWhatThePointsAndTheCurveCarry) {
  struct Case {
    bool azimuth, withoutEllipse;
    std::string_view says;
  };
  const Case cases[] = {
      {true, true, "drawn without the ellipse's share (at P = 0): the points sit +0.20 °/h from "
                   "it on average"},
      {true, false, "is fitted to these points as they are: it carries the ellipse's share too"},
      {false, false, "less than one half turn: no curve is fitted."}};
  for (const Case& c : cases) {
    StationReport report = SyntheticReport({});
    // Rates that carry a share of 0.2 °/h over the curve they follow.
    for (IntervalRow& row : report.rows) {
      if (row.rateDegPerHour) *row.rateDegPerHour += 0.2;
    }
    if (c.azimuth) report.figures.azimuth->withoutEllipse = c.withoutEllipse;
    else report.figures.azimuth.reset();
    const std::string page = Page(report);
    const std::size_t at = page.find("id=\"chart-direction-legend\"");
    ASSERT_NE(at, std::string::npos);
    const std::string note = page.substr(at, page.find("</p>", at) - at);
    EXPECT_NE(note.find("Each point is one interval's rate as measured: the ellipse's share in it "
                        "is not taken out."),
              std::string::npos)
        << note;
    EXPECT_NE(note.find(c.says), std::string::npos) << note;
  }
}

// The rates without the ellipse are drawn where the report knows the ellipse's share; where
// it does not, the chart's note says so.
TEST(ReportPage, CorrectedRatesAreDrawnWithTheirMeanOrSaidToBeUnknown) {
  StationReport report = SyntheticReport({});
  const IntervalRow& row = report.rows.at(0);
  std::string page = Page(report);
  std::string data = DataBlock(page);
  const std::string corrected = support::Member(data, "corrected");
  const std::string value = JsonNumber(*row.correctedRateDegPerHour);
  EXPECT_NE(corrected.find(fmt::format("[{},[{},{},{}]", report.zone.LocalAt(*row.meanAt), value,
                                       value, value)),
            std::string::npos)
      << corrected.substr(0, 200);
  EXPECT_NE(data.find(fmt::format("\"meanCorrected\":{}", JsonNumber(11.18 - 0.12))),
            std::string::npos);
  EXPECT_EQ(page.find("The ellipse's share is not known"), std::string::npos);

  // Without a latitude no level of Foucault's rate is drawn either: each row is its time and
  // null.
  report = SyntheticReport({.latitude = false});
  report.figures.ellipse = {};
  for (IntervalRow& r : report.rows) r.correctedRateDegPerHour.reset();
  page = Page(report);
  data = DataBlock(page);
  EXPECT_NE(data.find("\"meanCorrected\":null"), std::string::npos);
  const std::string none = support::Member(data, "corrected");
  EXPECT_EQ(Count(none, ",null]"), report.rows.size() + 1) << none;  // and the pause's row
  EXPECT_EQ(Count(none, ",["), Count(none, "],[")) << none;
  EXPECT_NE(page.find("The ellipse's share is not known (no slope could be fitted and no "
                      "--length was given)"),
            std::string::npos);
}

}  // namespace
}  // namespace trevolo::report
