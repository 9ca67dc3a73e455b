#pragma once
// The record's headline figures, settled once its lines are all taken: the mean rate and its
// 95 % interval from what the stretches turned, its deviation from Foucault's law, the half
// period, and the direction and ellipse fitted over the interval rows (EllipseFit.h).
#include <optional>

#include "EllipseFit.h"
#include "StationReport.h"
#include "Stretches.h"

namespace trevolo::report {

// Fills `report.figures` from the totals of the stretches; `latitude` as given, when given;
// `ellipse` without P̄, which the totals give. The rows' shares of the ellipse follow from
// what it gives (SettleRowShares), once the rows are made: the analysis makes them whole
// only after the fit, whose matrices are gone by then.
RowShares SettleHeadline(Figures& f, const StretchTotals& totals, std::optional<double> latitude,
                         EllipseInputs ellipse);

}  // namespace trevolo::report
