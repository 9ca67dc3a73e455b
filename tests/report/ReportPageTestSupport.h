#pragma once
// Common ground of the tests of the page as text: the page of a report with a stand-in
// library, and the chart data it carries.
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "ReportPage.h"

namespace trevolo::report::support {

constexpr std::string_view kStandIn = "/* the charting library */";

inline std::string Page(const StationReport& report, std::string_view library = kStandIn,
                 std::optional<int> reloadSeconds = std::nullopt) {
  std::ostringstream out;
  WriteReportPage(out, report, library, {}, reloadSeconds);
  return out.str();
}

// The chart data the page carries.
inline std::string DataBlock(const std::string& page) {
  const std::string open = "id=\"report-data\">";
  const std::size_t from = page.find(open);
  if (from == std::string::npos) return {};
  const std::size_t to = page.find("</script>", from);
  return page.substr(from + open.size(), to - from - open.size());
}

// The member `name` of the data: the text between its bracket and the matching one.
inline std::string Member(const std::string& data, const std::string& name) {
  const std::size_t at = data.find("\"" + name + "\":");
  if (at == std::string::npos) return {};
  std::size_t i = at + name.size() + 3;
  const std::size_t from = i;
  int depth = 0;
  do {
    if (data[i] == '[') ++depth;
    if (data[i] == ']') --depth;
    ++i;
  } while (depth > 0 && i < data.size());
  return data.substr(from, i - from);
}

inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace trevolo::report::support
