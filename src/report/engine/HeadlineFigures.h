#pragma once
// The record's headline figures, settled once its lines are all taken: the mean rate and its
// 95 % interval from what the stretches turned, its deviation from Foucault's law, the half
// period, and the direction and ellipse fitted over the interval rows (EllipseFit.h).
#include <optional>

#include "StationReport.h"
#include "Stretches.h"

namespace trevolo::report {

// Fills `report.figures` from the totals of the stretches and `report.rows` (which gain the
// ellipse's share); `latitude` and `lengthMetres` as given, when given.
void SettleHeadline(StationReport& report, const StretchTotals& totals,
                    std::optional<double> latitude, std::optional<double> lengthMetres);

}  // namespace trevolo::report
