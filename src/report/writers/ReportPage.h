#pragma once
// The report as one HTML page that opens offline and can be mailed as one file: the
// headline figures, then charts drawn by dygraphs (Debian's libjs-dygraphs), whose script
// and style are put into the page as it is written. The page never loads anything: no
// script, style, font or picture from elsewhere (a page that reloads itself reads only
// itself again).
//
//   StationReport -> figures table (HTML) + thinned series (JSON in the page) -> dygraphs
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "StationReport.h"

namespace trevolo::report {

// Where Debian installs dygraphs.
inline constexpr std::string_view kChartLibraryDir = "/usr/share/javascript/dygraphs";

// The charting library as the page takes it in.
struct ChartLibrary {
  std::string script;  // dygraph.min.js
  std::string style;   // dygraph.min.css
};

// Reads the library from the installed package, at the time the page is written, so the
// page carries the version the system has. Throws IoError naming the missing file and the
// package that brings it. `dir` is another folder for tests only.
ChartLibrary ReadChartLibrary(std::string_view dir = kChartLibraryDir);

// At most this many points per chart: longer series are cut into as many buckets of
// neighbouring intervals, each drawn as its mean with its least and greatest value.
inline constexpr std::size_t kMaxChartPoints = 2500;

// With `reloadSeconds`, the page reads itself anew that often (for a station followed
// while it runs; at most once a day), keeping the time range its reader zoomed to; its
// text differs from the plain page's only in that number.
void WriteReportPage(std::ostream& out, const StationReport& report, std::string_view chartLibrary,
                     std::string_view chartStyle = {},
                     std::optional<double> reloadSeconds = std::nullopt);

// Text from outside the program (log names) for HTML text and attribute values: the five
// special characters as entities, bytes that are no UTF-8 as U+FFFD.
std::string EscapeHtml(std::string_view text);

// A JavaScript/JSON string literal, quotes included, that is also safe inside a <script>
// element: '<', '>' and '&' are written as \u escapes, so no "</script>" or "<!--" can
// appear; U+2028 and U+2029 likewise.
std::string JsString(std::string_view text);

}  // namespace trevolo::report
