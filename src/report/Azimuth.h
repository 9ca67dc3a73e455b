#pragma once
// The rate's dependence on the swing's direction: r(θ) = r0 (1 + a cos 2(θ − θ0)).
#include <optional>
#include <vector>

#include "StationReport.h"

namespace trevolo::report {

// Least squares of r = c0 + c1 cos 2θ + c2 sin 2θ over the rows that have a rate and a
// direction; r0 = c0, a = |(c1, c2)| / |c0|, θ0 half the angle of (c1, c2) / c0. Nothing
// for fewer than three such rows, directions that do not tell the terms apart, or r0 = 0.
std::optional<Azimuth> FitAzimuth(const std::vector<IntervalRow>& rows);

}  // namespace trevolo::report
