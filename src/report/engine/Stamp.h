#pragma once
// Time stamps written back in ISO 8601. They are read with the reader's stamp formats
// (StampFormat.h in the core), which the report's names here stand for.
#include <string>

#include "StampFormat.h"
#include "StationReport.h"

namespace trevolo::report {

using trevolo::kStationsStampFormat;
using trevolo::StampFormat;

// "2023-01-11T08:00:00.000": ISO 8601 without a zone, as the station's clock wrote it.
std::string IsoText(Millis t);

}  // namespace trevolo::report
