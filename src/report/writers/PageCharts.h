#pragma once
// The page's chart sections: each chart's box, its legend and the note that says what it
// draws and what it leaves out. The data they draw is ChartData's.
#include <string>

#include "StationReport.h"

namespace trevolo::report {

// The sections of every chart, in the page's order.
std::string ChartSections(const StationReport& report);

}  // namespace trevolo::report
