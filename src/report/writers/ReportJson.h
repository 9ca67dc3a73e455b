#pragma once
// The report's figures as JSON: the keys in a fixed order, an empty figure as null (never
// NaN or infinite), numbers with "." as the point whatever the locale.
#include <ostream>

#include "StationReport.h"

namespace trevolo::report {

void WriteReportJson(std::ostream& out, const StationReport& report);

}  // namespace trevolo::report
