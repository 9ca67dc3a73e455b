#pragma once
// The record's rate against Foucault's law: the rate the law expects, and the judgement of
// the measured rate by its 95 % interval (whether it turned measurably at all, and the
// deviation's own interval). Figures only; the writers put them into words.
#include <optional>

#include "StationReport.h"

namespace trevolo::report {

// Less time in stretches than this gives no rate worth judging: the ends of a stretch are
// read over ten minutes each, and two lines 1.4 s apart gave an interval of ±2057 °/h.
inline constexpr double kLeastRateHours = 1.0;

// The rate Foucault's law expects at a latitude, in degrees per hour (unsigned).
double FoucaultRate(double latitudeDeg);

// The rate's 95 % interval holds 0: the plane may not have turned at all.
bool RateHoldsZero(const Figures& f);

// The deviation's 95 % interval in percent, from the rate's; none without a rate interval,
// an expected rate above 0, or where the rate's interval holds 0.
std::optional<Interval> DeviationInterval(const Figures& f);

// The same for any rate's interval (the corrected rate's) against the expected rate.
std::optional<Interval> DeviationIntervalOf(const Interval& rate, double expected);

// The deviation's 95 % interval holds 0.
bool DeviationWithinUncertainty(const Figures& f);

}  // namespace trevolo::report
