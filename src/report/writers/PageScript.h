#pragma once
// The page's own script: it reads the chart data the page carries and draws the charts.
#include <string_view>

namespace trevolo::report {

extern const std::string_view kPageScript;
extern const std::string_view kPageStyle;

}  // namespace trevolo::report
