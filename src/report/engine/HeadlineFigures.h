#pragma once
// The record's headline figures, settled once its lines are all taken: the mean rate and its
// 95 % interval from what the stretches turned, its deviation from Foucault's law, the half
// period, and the direction and ellipse fitted over the interval rows (EllipseFit.h).
#include <optional>

#include "EllipseFit.h"
#include "StationReport.h"
#include "Stretches.h"

namespace trevolo::report {

// Fills `report.figures` from the totals of the stretches and `report.rows` (which gain the
// ellipse's share); `latitude` as given, when given; `ellipse` without P̄, which the totals
// give.
void SettleHeadline(StationReport& report, const StretchTotals& totals,
                    std::optional<double> latitude, EllipseInputs ellipse);

}  // namespace trevolo::report
