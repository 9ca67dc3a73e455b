#pragma once
// The report's texts: the interval rows as CSV and the short summary for standard output
// (the JSON is ReportJson.h). They only read the report; an empty figure is an empty field
// in the CSV and "n/a" in the summary (FigureText.h). Numbers always take "." as the point.
#include <ostream>

#include "StationReport.h"

namespace trevolo::report {

// Header "start,end,lines,rate_deg_per_hour,direction_deg,ellipse_mm,a_center,a_rim_1,
// a_rim_2,t_pass_center,drive_pulse_width,amplitude_mm,airy_deg_per_hour,
// corrected_rate_deg_per_hour" (14 columns; the quantities' from their records,
// Quantities.h), then one row per interval: start and end in ISO 8601, the quantities as the
// interval's means, then the ellipse's share of the rate and the rate without it.
void WriteIntervalCsv(std::ostream& out, const StationReport& report);

void WriteSummary(std::ostream& out, const StationReport& report);

// One line for an interval that closed while a station is followed: its start and end, the
// rate, direction, amplitude and ellipse, and the rate less the ellipse's share where known.
void WriteIntervalLine(std::ostream& out, const IntervalRow& row, const StationZone& zone);

}  // namespace trevolo::report
