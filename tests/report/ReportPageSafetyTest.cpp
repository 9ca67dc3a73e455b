// The page as text, safe to open: it carries everything it needs and escapes what comes from
// outside, so that nothing it is given can end its script early.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>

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

TEST(ReportPage, LoadsNothingFromElsewhere) {
  const std::string page = Page(SyntheticReport({}));
  for (const char* outside : {"http", "src=", "href=", "url(", "@import", "<link", "<img",
                              "<iframe", "fetch(", "XMLHttpRequest", "//#"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page.find(kStandIn), std::string::npos);
  // Eight charts, each with a place for its values under the pointer.
  EXPECT_EQ(Count(page, "class=\"chart\""), 8u);
  EXPECT_EQ(Count(page, "class=\"legend\""), 8u);
}

TEST(ReportPage, TakesInTheInstalledLibraryWithoutItsSourceMap) {
  const ChartLibrary library = ReadChartLibrary();
  EXPECT_NE(library.script.find("Dygraph"), std::string::npos);
  EXPECT_NE(library.style.find(".dygraph-legend"), std::string::npos);
  std::ostringstream out;
  WriteReportPage(out, SyntheticReport({}), library.script, library.style);
  const std::string page = out.str();
  EXPECT_EQ(page.find("sourceMappingURL"), std::string::npos);
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  // The library's licence names where it lives; nothing else in the page is an address.
  EXPECT_EQ(Count(page, "http"), Count(library.script, "http") + Count(library.style, "http"));
}

TEST(ReportPage, MissingLibraryNamesItsFileAndPackage) {
  const testing::TempDir dir;
  try {
    ReadChartLibrary(dir.path());
    FAIL() << "no error for a missing library";
  } catch (const IoError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        dir.path() + "/dygraph.min.js: no such file or directory (the package libjs-dygraphs brings it)");
  }
}

TEST(ReportPage, HostileLogNameIsTextEverywhere) {
  StationReport report = SyntheticReport({});
  const std::string hostile = "</script><script>alert(1)</script><!--\"'&\xff\x01\u2028.log";
  report.logs = {hostile, "b<b>.log"};
  // No station of the command's is named so; the writer escapes it all the same.
  report.station = "<i>hall</i>";
  const std::string page = Page(report);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Station report: &lt;i&gt;hall&lt;/i&gt;</h1>"), std::string::npos);
  EXPECT_EQ(page.find("alert(1)</script>"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  // The library, the data and the page's own script: no other element is closed.
  EXPECT_EQ(Count(page, "</script>"), 3u);
  EXPECT_NE(page.find("<title>Station &lt;i&gt;hall&lt;/i&gt;: report of &lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"
                      "&lt;!--&quot;&#39;&amp;\xEF\xBF\xBD\xEF\xBF\xBD\u2028.log, b&lt;b&gt;.log"),
            std::string::npos);
  EXPECT_NE(DataBlock(page).find("\"logs\":[\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"
                                 "\\u003c/script\\u003e\\u003c!--\\\"'\\u0026\xEF\xBF\xBD\\u0001"
                                 "\\u2028.log\",\"b\\u003cb\\u003e.log\"]"),
            std::string::npos);
}

// A folded list names its first and last logs in the title and the header: escaped there as
// in the whole list.
TEST(ReportPage, HostileNamesOfAFoldedListAreText) {
  StationReport report = SyntheticReport({});
  report.logs = {"<script>a.log", "b.log", "c.log", "d.log", "e.log", "z&\"</title>.log"};
  const std::string page = Page(report);
  EXPECT_EQ(page.find("<script>a"), std::string::npos);
  EXPECT_EQ(page.find("</title>.log"), std::string::npos);
  EXPECT_NE(page.find("<title>Station hall: report of &lt;script&gt;a.log … z&amp;&quot;&lt;/title&gt;"
                      ".log (6 logs)</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<p>&lt;script&gt;a.log, b.log, c.log, d.log, e.log, "
                      "z&amp;&quot;&lt;/title&gt;.log</p>"),
            std::string::npos);
  EXPECT_EQ(Count(page, "</script>"), 3u);
}

struct EscapeCase {
  std::string_view text, html, js;
};

// A case by its name in the test list (not as the bytes of its object).
void PrintTo(const EscapeCase& c, std::ostream* out) {
  *out << c.text;
}

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, HtmlAndScript) {
  EXPECT_EQ(EscapeHtml(GetParam().text), GetParam().html);
  EXPECT_EQ(JsString(GetParam().text), GetParam().js);
}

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

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A library closes the page's script element early with "</script" in any case.
TEST(ReportPage, NoCaseOfTheClosingTagEndsTheScriptEarly) {
  for (const char* closing : {"</script>", "</SCRIPT>", "</Script >", "</sCrIpT\n"}) {
    const std::string page = Page(SyntheticReport({}), fmt::format("var a = '{}';", closing));
    // The library, the data and the page's own script.
    EXPECT_EQ(Count(Lower(page), "</script"), 3u) << closing;
  }
}

}  // namespace
}  // namespace trevolo::report
