#pragma once
// Time stamps written back in ISO 8601, as the outputs show them: the station's local clock,
// which is what its own stamps say, with the offset where a reader needs the true time.
#include <string>

#include "StationReport.h"

namespace trevolo::report {

// "2023-01-11T08:00:00.000": ISO 8601 without a zone, a reading of a clock.
std::string IsoText(Millis clock);
// The station's clock at the true time `t`, as IsoText.
std::string LocalIsoText(const StationZone& zone, Millis t);
// The same with its offset: "2023-01-11T08:00:00.000+01:00", "...+05:30", "...-03:00".
std::string OffsetIsoText(const StationZone& zone, Millis t);

}  // namespace trevolo::report
