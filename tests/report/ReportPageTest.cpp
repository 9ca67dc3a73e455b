// The page as text: it carries everything it needs, escapes what comes from outside, keeps
// spikes when it thins, and writes no number a browser could not read.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "ChartData.h"
#include "EllipseChart.h"
#include "IoError.h"
#include "ReportPage.h"
#include "SyntheticReport.h"
#include "TestFiles.h"
#include "Version.h"

namespace trevolo::report {
namespace {

using testing::SyntheticOptions;
using testing::SyntheticReport;

// A short library with no address and no closing tag of its own, so that what the tests find or
// count in a page comes from the writer and not from the library.
constexpr std::string_view kStandIn = "/* the charting library */";

std::string Page(const StationReport& report, std::string_view library = kStandIn,
                 std::optional<int> reloadSeconds = std::nullopt) {
  std::ostringstream out;
  WriteReportPage(out, report, library, {}, reloadSeconds);
  return out.str();
}

// The chart data the page carries.
std::string DataBlock(const std::string& page) {
  // The closing bracket of the tag belongs to the marker, so the data begins at the first
  // character after it. A page without the block gives an empty string, on which every later
  // search for a member fails.
  const std::string open = "id=\"report-data\">";
  const std::size_t from = page.find(open);
  if (from == std::string::npos) return {};
  const std::size_t to = page.find("</script>", from);
  return page.substr(from + open.size(), to - from - open.size());
}

// The member `name` of the data: the text between its bracket and the matching one.
std::string Member(const std::string& data, const std::string& name) {
  // With both quotes and the colon in the search, "drive" cannot match a longer name that starts
  // the same way.
  const std::size_t at = data.find("\"" + name + "\":");
  if (at == std::string::npos) return {};
  // The 3 stands for two quotes and a colon: for "rate" the value begins 4 + 3 = 7 characters
  // after the opening quote.
  std::size_t i = at + name.size() + 3;
  const std::size_t from = i;
  int depth = 0;
  // The body has to run once before the test, as the depth is 0 until the first bracket is read.
  // For [[1,2],[3]] the depth goes 1, 2, 1, 2, 1, 0 and the loop ends on the last bracket. Use it
  // for arrays only, and not for ones whose strings hold brackets: those would be counted too.
  do {
    if (data[i] == '[') ++depth;
    if (data[i] == ']') --depth;
    ++i;
  } while (depth > 0 && i < data.size());
  return data.substr(from, i - from);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search goes on one character after each match, so overlapping matches count: "aa" is found
  // twice in "aaa". The text sought must not be empty.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ReportPage, LoadsNothingFromElsewhere) {
  const std::string page = Page(SyntheticReport({}));
  // These are plain substring searches over the whole page, the page's own script included: even a
  // script comment with "http" in it fails here. "//#" is how a source map reference starts.
  for (const char* outside : {"http", "src=", "href=", "url(", "@import", "<link", "<img",
                              "<iframe", "fetch(", "XMLHttpRequest", "//#"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  // The library has to be in the page word for word, or the searches above would also pass on a
  // page that left it out.
  EXPECT_NE(page.find(kStandIn), std::string::npos);
  // Seven charts, each with a place for its values under the pointer.
  EXPECT_EQ(Count(page, "class=\"chart\""), 7u);
  EXPECT_EQ(Count(page, "class=\"legend\""), 7u);
}

TEST(ReportPage, TakesInTheInstalledLibraryWithoutItsSourceMap) {
  // Reads from the default directory, so this test needs the library installed on the machine that
  // runs it.
  const ChartLibrary library = ReadChartLibrary();
  EXPECT_NE(library.script.find("Dygraph"), std::string::npos);
  EXPECT_NE(library.style.find(".dygraph-legend"), std::string::npos);
  std::ostringstream out;
  WriteReportPage(out, SyntheticReport({}), library.script, library.style);
  const std::string page = out.str();
  EXPECT_EQ(page.find("sourceMappingURL"), std::string::npos);
  // The leading space limits the search to something written like an attribute; the script of a
  // real library may well assign to a property, as in `image.src=`.
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  // The library's licence names where it lives; nothing else in the page is an address.
  EXPECT_EQ(Count(page, "http"), Count(library.script, "http") + Count(library.style, "http"));
}

TEST(ReportPage, MissingLibraryNamesItsFileAndPackage) {
  const testing::TempDir dir;
  // FAIL leaves the test when nothing is thrown. The whole message is compared, so it has to carry
  // the full path with the directory passed in, the reason and the package to install.
  try {
    ReadChartLibrary(dir.path());
    FAIL() << "no error for a missing library";
  } catch (const IoError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        dir.path() + "/dygraph.min.js: File not found (the package libjs-dygraphs brings it)");
  }
}

TEST(ReportPage, HostileLogNameIsTextEverywhere) {
  StationReport report = SyntheticReport({});
  // One name with all that matters to either escaper: a closing tag, a comment's opening, both
  // quotes, an ampersand, a byte that is never valid in UTF-8, a control character, and U+2028,
  // which older JavaScript takes for a line end inside a string.
  const std::string hostile = "</script><script>alert(1)</script><!--\"'&\xff\x01\u2028.log";
  report.logs = {hostile, "b<b>.log"};
  const std::string page = Page(report);
  EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  // The library, the data and the page's own script: no other element is closed.
  EXPECT_EQ(Count(page, "</script>"), 3u);
  // In HTML the bad byte and the control character each become U+FFFD, while U+2028 stays as it
  // is.
  EXPECT_NE(page.find("<title>Station report: &lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"
                      "&lt;!--&quot;&#39;&amp;\xEF\xBF\xBD\xEF\xBF\xBD\u2028.log, b&lt;b&gt;.log"),
            std::string::npos);
  EXPECT_NE(DataBlock(page).find("\"logs\":[\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"
                                 "\\u003c/script\\u003e\\u003c!--\\\"'\\u0026\xEF\xBF\xBD\\u0001"
                                 "\\u2028.log\",\"b\\u003cb\\u003e.log\"]"),
            std::string::npos);
}

// One input with the text expected from each escaper; `js` includes the quotes that JsString puts
// around its result.
struct EscapeCase {
  std::string_view text, html, js;
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, HtmlAndScript) {
  EXPECT_EQ(EscapeHtml(GetParam().text), GetParam().html);
  EXPECT_EQ(JsString(GetParam().text), GetParam().js);
}

// Malformed UTF-8 gives one U+FFFD for each byte: two for the overlong C0 AF, three for the
// encoded surrogate ED A0 80. Well-formed characters beyond ASCII pass unchanged, except U+2029,
// which is escaped for the script alone. A tab or a line end is replaced in HTML but kept as an
// escape in the script.
INSTANTIATE_TEST_SUITE_P(
    ReportPage, Escaping,
    ::testing::Values(
        EscapeCase{"plain.log", "plain.log", "\"plain.log\""},
        EscapeCase{"a\\b\"c", "a\\b&quot;c", "\"a\\\\b\\\"c\""},
        EscapeCase{"Zürich °", "Zürich °", "\"Zürich °\""},
        EscapeCase{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
                   "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"tab\there\n", "tab\xEF\xBF\xBDhere\xEF\xBF\xBD", "\"tab\\u0009here\\u000a\""},
        EscapeCase{"\u2029&>", "\u2029&amp;&gt;", "\"\\u2029\\u0026\\u003e\""}));

TEST(ReportPage, ThinningKeepsASingleSpike) {
  // 100,000 intervals of one minute are far more than the chart limit, so each drawn point has to
  // stand for many rows. One row is then spoilt in three quantities, and each must still be seen
  // after thinning.
  StationReport report = SyntheticReport({.rows = 100'000, .intervalMinutes = 1});
  IntervalRow& spiked = report.rows[73'457];
  ASSERT_TRUE(spiked.SpreadOf(Quantity::kDrivePulseWidth));
  // Only the greatest value is raised, not the mean: a thinning that kept just the means would
  // lose it. It is looked for as the last number of its triple.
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
  // The same calculation for the spiked row alone gives the number to look for. The bound of -4000
  // makes sure that the 4321.5 taken off still stands out once the line is subtracted.
  const auto spike = AngleLessLine(report.rows, 73'457, 73'458, *line);
  ASSERT_TRUE(spike);
  EXPECT_LT(spike->mean, -4000);
  // The opening bracket before the number asks for it as the first of its triple, the least of the
  // bucket.
  EXPECT_NE(Member(data, "angle").find("[" + JsonNumber(spike->mean) + ","), std::string::npos);
  EXPECT_NE(Member(data, "rate").find(",555.5]"), std::string::npos);
  // The rate against direction keeps its extremes too.
  EXPECT_NE(Member(data, "direction").find(",["), std::string::npos);
  EXPECT_NE(Member(data, "direction").find("555.5"), std::string::npos);
  // Thinned: a few thousand points (the buckets and a break at the pause), not 100,000.
  const std::size_t points = Count(drive, "],[") + 1;
  // A point looks like [time,[least,mean,greatest]] or [time,null], so "],[" occurs once between
  // neighbours and n points give n - 1 of them. The upper bound leaves room for the break at the
  // pause; the lower one catches a thinning that throws away too much.
  EXPECT_LE(points, kMaxChartPoints + 1);
  EXPECT_GE(points, kMaxChartPoints / 2);
  EXPECT_LT(data.size(), 2'000'000u);
}

TEST(ReportPage, EmptyOptionalsAreNullAndNotAvailable) {
  // Values go missing in two ways here: optionals that are empty, and optionals that hold NaN or
  // an infinity. Both have to come out as null in the data, as JSON has no word for the second
  // kind.
  StationReport report = SyntheticReport({.rows = 10, .latitude = false});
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
  // The words are sought as bare substrings, so prose in this part of the page that contained
  // "inf", as "information" does, would fail the test too.
  for (const char* never : {"nan", "NaN", "inf", "Infinity"}) {
    EXPECT_EQ(written.find(never), std::string::npos) << never;
  }
  EXPECT_NE(page.find("<th>Expected rate (Foucault)</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>Deviation</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>Half period</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>Azimuth: phase θ0</th><td>n/a</td>"), std::string::npos);
  EXPECT_NE(page.find("(95 % interval n/a)"), std::string::npos);
  EXPECT_NE(page.find("No latitude given (--latitude)"), std::string::npos);
}

TEST(ReportPage, AnEmptyReportIsAPageToo) {
  // A default report has no rows and no figures: the table says n/a, the charts get empty arrays,
  // and the page is still written to its end.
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
  for (const bool latitude : {true, false}) {
    for (const double sign : {1.0, -1.0}) {
      SCOPED_TRACE(fmt::format("latitude {}, sign {}", latitude, sign));
      const StationReport report =
          SyntheticReport({.rows = 24, .latitude = latitude, .sign = sign});
      const std::string data = DataBlock(Page(report));
      const std::string angle = Member(data, "angle");
      const IntervalRow& first = report.rows[0];
      // The first point lies in the middle of its interval. It is expected at index 1, right after
      // the bracket that opens the array, so no other point may come before it.
      const Millis x = first.start + (first.end - first.start) / 2;
      // [time, [least, mean, greatest] less the line, [0, 0, 0]]: the line starts on the mean.
      EXPECT_EQ(angle.find(fmt::format("[{},[0,0,0],[0,0,0]]", x)), 1u) << angle.substr(0, 200);
      // With a latitude the slope is 15.0411 °/h × sin 48° = 11.178 °/h, given the sign of the
      // turn; without one it is the measured rate, which has its sign already.
      const double slope = latitude ? sign * 15.0411 * std::sin(48 * std::numbers::pi / 180)
                                    : report.figures.rate->value;
      // The line has risen by one hour's slope by the second interval, so what is left is the
      // second mean less the first mean and that slope.
      const double second =
          report.rows[1].SpreadOf(Quantity::kAngle)->mean - (first.SpreadOf(Quantity::kAngle)->mean + slope);  // an hour later
      // Formatted by the page's own number writer, so both sides are rounded alike. Least, mean
      // and greatest are the same number because 24 rows are not thinned.
      const std::string less = JsonNumber(second);
      EXPECT_NE(angle.find(fmt::format("[{},[{},{},{}],[0,0,0]]", x + 3'600'000, less, less, less)),
                std::string::npos)
          << angle.substr(0, 300);
      EXPECT_NE(data.find(latitude ? "\"angleLine\":\"law\"" : "\"angleLine\":\"mean\""),
                std::string::npos);
    }
  }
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
    // The fixture's latitude option also decides here whether there is a theory's line to draw.
    const StationReport report = SyntheticReport({.rows = 24, .latitude = length});
    const std::string page = Page(report);
    const std::string data = DataBlock(page);
    const std::string ellipse = Member(data, "ellipse");
    const Ellipse& e = report.figures.ellipse;
    // Starts above any P in the report, so the first row that has both values replaces it.
    double least = 1e300;
    const IntervalRow* lowest = nullptr;
    std::size_t withP = 0;
    for (const IntervalRow& r : report.rows) {
      // A row counts only with both P and the rate less direction terms; the chart must leave out
      // the others, which the count of points below checks.
      if (!r.pMm2 || !r.rateLessDirection) continue;
      ++withP;
      if (*r.pMm2 < least) least = *r.pMm2, lowest = &r;
    }
    ASSERT_TRUE(lowest);
    // A point is P, the rate, the fitted line at P and, with a length, the theory's line at P.
    // Each line is its value at P = 0 plus its slope times P.
    std::string first =
        fmt::format("[[{},{},{}", JsonNumber(least), JsonNumber(*lowest->rateLessDirection),
                    JsonNumber(*e.lineAt + e.slope->value * least));
    if (length) first += "," + JsonNumber(*e.theoryLineAt + *e.theorySlope * least);
    // Position 0 shows that the points are sorted by P, as the row with the least P comes first.
    // The closing bracket shows that no fourth number is written when there is no length.
    EXPECT_EQ(ellipse.find(first + "]"), 0u) << ellipse.substr(0, 200);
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
  // A null in the middle of the pause is what breaks the line; without it the chart would join the
  // last point before the pause to the first one after it.
  const Millis middle = gap.from + (gap.to - gap.from) / 2;
  EXPECT_NE(Member(data, "drive").find(fmt::format("[{},null]", middle)), std::string::npos);
  EXPECT_NE(data.find(fmt::format("\"timeBack\":[{}]", report.figures.timeBack.at(0).at)),
            std::string::npos);
}

TEST(ReportPage, NumbersKeepTheirPointUnderACommaLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied, because the next call of setlocale may overwrite the text that the pointer refers to.
  const std::string saved = old ? old : "C";
  // A setlocale that fails changes nothing, so the test can be skipped here with nothing to
  // restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // Streams made from now on take this locale, the one inside Page included: a writer that relied
  // on the default would put a decimal comma and group the thousands.
  const std::locale savedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
  const std::string page = Page(SyntheticReport({.rows = 24}));
  // The C++ locale goes back first, as setting it can change the C locale too; the C locale is
  // then put back to what was saved. Both come before the checks, so the rest of the program does
  // not run under a comma locale.
  std::locale::global(savedGlobal);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_NE(page.find("<th>Precession rate (whole record)</th><td>11.1800 °/h (95 % interval 11.1600 to 11.2000)"),
            std::string::npos);
  EXPECT_NE(page.find("<th>Latitude</th><td>48.0000°</td>"), std::string::npos);
  EXPECT_NE(page.find("<th>First line</th><td>2026-03-01 00:00:00.000</td>"), std::string::npos);
  EXPECT_EQ(JsonNumber(-0.125), "-0.125");
}

TEST(ReportPage, JsonNumbers) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Seven significant digits are kept: 96000.123 becomes 96000.12. What is not finite becomes
  // null, and a small number may use an exponent, which JSON allows.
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

TEST(ReportPage, AFitThatIsNoNumberDrawsNoCurve) {
  StationReport report = SyntheticReport({.rows = 48});
  // The fit is there, but one of its terms is not a number, so every value of the curve would be
  // NaN. The sample at 90° stays in the data with nulls.
  report.figures.azimuth->r0DegPerHour = std::numeric_limits<double>::quiet_NaN();
  const std::string direction = Member(DataBlock(Page(report)), "direction");
  EXPECT_NE(direction.find("[90,null,null]"), std::string::npos);
  EXPECT_EQ(direction.find("nan"), std::string::npos);
}

std::string Lower(std::string text) {
  // The cast matters: the page holds UTF-8 bytes above 127, which can be negative as char, and
  // std::tolower is undefined for negative values other than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A library closes the page's script element early with "</script" in any case.
TEST(ReportPage, NoCaseOfTheClosingTagEndsTheScriptEarly) {
  // An HTML parser ignores the case of the tag's name and takes a space or a line end after it as
  // well as `>`, so each form here would end the element even inside a string literal.
  for (const char* closing : {"</script>", "</SCRIPT>", "</Script >", "</sCrIpT\n"}) {
    const std::string page = Page(SyntheticReport({}), fmt::format("var a = '{}';", closing));
    // The library, the data and the page's own script.
    EXPECT_EQ(Count(Lower(page), "</script"), 3u) << closing;
  }
}

TEST(ReportPage, SaysWhichProgramMadeItWhenAndFromWhichLogs) {
  const std::string page = Page(SyntheticReport({}));
  const std::size_t made = page.find("<p class=\"made\">");
  ASSERT_NE(made, std::string::npos);
  // Cut down to this paragraph, so that a failure prints the line and not the whole page. The time
  // between the two texts checked is left open, as it changes with every run.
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
  // From the start of row 2 to the start of row 4 is two intervals of an hour: the 2.0 hours of
  // the sentence and the 2.000 of the table below.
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
  // Foucault's law gives 11.1777 °/h at 48°, so 11.18 is 0.02 % above it. The interval of 11.16 to
  // 11.20 becomes -0.16 to +0.20 %; it includes 0, hence "within the uncertainty".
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
  // The marks are removed from the report, so the explanations counted below cannot depend on
  // there being any.
  report.figures.timeBack.clear();
  report.figures.gaps.clear();
  const std::string page = Page(report);
  EXPECT_EQ(Count(page, "<span class=\"swatch back\"></span> clock went back"), 5u);
  EXPECT_EQ(Count(page, "<span class=\"swatch pause\"></span> pause"), 5u);
}

TEST(ReportPage, CarriesTheMeanRateForItsLine) {
  for (const double sign : {1.0, -1.0}) {
    const std::string data = DataBlock(Page(SyntheticReport({.sign = sign})));
    EXPECT_NE(data.find(fmt::format("\"meanRate\":{}", JsonNumber(sign * 11.18))),
              std::string::npos)
        << sign;
  }
  // With no rate there is no line to draw, and the data says so with null rather than 0, which
  // would be drawn as a rate.
  EXPECT_NE(DataBlock(Page(StationReport{})).find("\"meanRate\":null"), std::string::npos);
}

// The page of a followed station is the plain page that reads itself anew: one number tells
// them apart, and the script that keeps the zoom is the same in both. The minute a page was
// made is set aside, as two plain pages differ in it too.
TEST(ReportPage, AReloadingPageDiffersFromThePlainOneOnlyInItsPeriod) {
  const auto withoutMinute = [](std::string page) {
    const std::size_t made = page.find("<p class=\"made\">");
    // Erases up to the closing tag but not the tag itself. It works on its own copy, and a page
    // without the line comes back unchanged.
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
  // Each pair is the period asked for and the one written. 2'147'484 s is the first whole second
  // past the timer's limit: 2,147,484,000 ms against 2,147,483,647. It is written as a day, as is
  // the greatest int, which would also overflow if multiplied by 1000 as an int.
  const std::pair<int, int> periods[] = {{1, 1},         {60, 60},           {3600, 3600},
                                         {86400, 86400}, {2'147'484, 86400}, {kMaxInt, 86400}};
  for (const auto& [seconds, written] : periods) {
    std::string reloading = withoutMinute(Page(report, kStandIn, seconds));
    const std::string constant = fmt::format("const reloadSeconds = {};", written);
    // This has to be an ASSERT: without a match, find gives npos and the replace below would
    // throw. The semicolon in the constant keeps 60 from matching a longer number such as 600.
    ASSERT_EQ(Count(reloading, constant), 1u) << seconds;
    // Only the constant is set back to 0; the pages must then agree character for character, so
    // any other difference that a period made would show.
    reloading.replace(reloading.find(constant), constant.size(), "const reloadSeconds = 0;");
    EXPECT_EQ(reloading, plain) << seconds;
  }
}

}  // namespace
}  // namespace trevolo::report
