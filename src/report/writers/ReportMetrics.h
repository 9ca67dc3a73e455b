#pragma once
// The report's figures for Prometheus, in its text exposition format as node_exporter's
// textfile collector reads it: a HELP and a TYPE line before each sample, one label (the
// station's name, station="hall"), no sample timestamps (the collector refuses them).
//
// The text is made from the report alone, never from the time of writing, so the same logs
// always give the same bytes, and a run that rewrites the file as it goes only has to call
// this again and put the text in place.
//
// A figure that is not known (null in the JSON) is left out with its HELP and TYPE lines,
// rather than written as NaN: an absent series is what Prometheus' absent() and a gap in a
// graph mean, while NaN would compare false in every alert rule and draw as a value.
#include <string>

#include "StationReport.h"

namespace trevolo::report {

std::string MetricsText(const StationReport& report);

// The interval the figures of "the last interval" come from: the latest row holding data
// lines that ends at or before the last data line's stamp. The row that line falls in is
// still open (more lines may join it), so it is never the one. Nothing when no row is closed.
const IntervalRow* LastClosedInterval(const StationReport& report);

}  // namespace trevolo::report
