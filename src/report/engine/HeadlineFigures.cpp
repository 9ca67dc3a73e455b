/*
 * Turns the stretches' totals into the headline figures. The rate and its interval are settled
 * first, since the deviation and half period are read from them; without time in stretches all of
 * these stay unset. The direction and ellipse fit comes last, on the same Figures.
 */
#include "HeadlineFigures.h"

#include <cmath>
#include <utility>

#include "Foucault.h"

namespace trevolo::report {

RowShares SettleHeadline(Figures& f, const StretchTotals& totals, std::optional<double> latitude,
                         EllipseInputs ellipse) {
  f.hours = totals.seconds / 3600.0;
  if (totals.seconds > 0) {
    const double hours = totals.seconds / 3600.0;
    if (const std::optional<double> rate = Finite(totals.turned / hours)) {
      f.rate = Estimate{*rate, std::nullopt};
      // The variance is of the whole angle turned: 4 deg² over 10 hours gives 1.96 × 2 / 10 =
      // ±0.392 °/h.
      const double half = 1.96 * std::sqrt(totals.turnedVariance) / hours;
      if (std::isfinite(half)) f.rate->ci95 = Interval{*rate - half, *rate + half};
    }
  }
  if (latitude && std::isfinite(*latitude)) {
    f.latitudeDeg = latitude;
    const double expected = FoucaultRate(*latitude);
    f.expectedDegPerHour = expected;
    if (f.rate && expected > 0 && f.hours >= kLeastRateHours) {
      f.deviationPercent = Finite((std::fabs(f.rate->value) - expected) / expected * 100);
    }
  }
  // A rate whose interval holds 0 may be no turning at all: no half period to give.
  if (f.rate && f.rate->value != 0 && f.hours >= kLeastRateHours && !RateHoldsZero(f)) {
    f.halfPeriodHours = Finite(180.0 / std::fabs(f.rate->value));
  }
  ellipse.meanP = totals.seconds > 0 ? Finite(totals.pArea / totals.seconds) : std::nullopt;
  // The direction terms repeat every 180°, so they are asked for only when the turning adds up to
  // that.
  return SettleDirectionAndEllipse(f, totals.turnedAbs >= 180.0, std::move(ellipse));
}

}  // namespace trevolo::report
