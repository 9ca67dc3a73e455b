#pragma once
// The series the page's charts draw, thinned and written as one JSON object that the
// page's own script hands to dygraphs.
#include <cstddef>
#include <optional>
#include <string>

#include "StationReport.h"

namespace trevolo::report {

// A number as the page writes it: "." whatever the locale, and null for what is not a
// finite number (JSON knows no NaN or Infinity).
std::string JsonNumber(double value);
std::string JsonNumber(const std::optional<double>& value);

// The data of every chart, in dygraphs' native format (one array per row, time in
// milliseconds of the station's clock), plus the pauses and drive outages to shade and the
// moments the clock went back. At most `maxPoints` buckets per chart, each keeping its extremes.
// The direction chart's curve at `directionDeg`: r0 (1 + a cos 2(θ − θ0)).
double DirectionCurve(const Azimuth& az, double directionDeg);

std::string ChartDataJson(const StationReport& report, std::size_t maxPoints);

}  // namespace trevolo::report
