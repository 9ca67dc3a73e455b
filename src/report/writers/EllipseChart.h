#pragma once
// The page's charts of what the ellipse and the law leave: the interval rates less their
// direction terms against amplitude × short axis, and the angle less the line it should
// follow. Written into the chart data (ChartData.cpp).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "StationReport.h"

namespace trevolo::report {

// "ellipse":[[P, rate less direction terms, fitted line?, theory's line?],...],
// "ellipseLines":[fitted, theory], each followed by ",\n". At most `maxPoints` intervals.
void AppendEllipseSeries(std::string& out, const StationReport& report, std::size_t maxPoints);

// The line the angle is drawn less: Foucault's (turned the way the plane turned) with a
// latitude, else the mean rate's; through the first interval's mean angle at its mean stamp.
struct AngleLine {
  Millis at = 0;
  double angle = 0;
  double slope = 0;  // degrees per hour
  double At(Millis t) const { return angle + slope * static_cast<double>(t - at) / 3'600'000.0; }
};
std::optional<AngleLine> AngleLineOf(const StationReport& report);

// Each interval's mean angle less the line at its mean stamp, merged over rows [begin, end):
// the mean weighted by lines, with the least and greatest of them.
std::optional<Spread> AngleLessLine(const IntervalRowList& rows, std::size_t begin,
                                    std::size_t end, const AngleLine& line);

}  // namespace trevolo::report
