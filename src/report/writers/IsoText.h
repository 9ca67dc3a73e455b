#pragma once
// Time stamps written back in ISO 8601, as the outputs show them.
#include <string>

#include "StationReport.h"

namespace trevolo::report {

// "2023-01-11T08:00:00.000": ISO 8601 without a zone, as the station's clock wrote it.
std::string IsoText(Millis t);

}  // namespace trevolo::report
