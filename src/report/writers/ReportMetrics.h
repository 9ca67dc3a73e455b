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
//
// A followed run adds what only it knows (FollowedHealth): the alarms' states, when a line
// last came by the machine's clock, whether it is still catching up. Those three are the
// file's only difference from a plain run's of the same logs; they come from the run, which
// keeps them, never from the report.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Alarms.h"
#include "StationReport.h"

namespace trevolo::report {

struct FollowedHealth {
  std::vector<std::pair<AlarmKind, bool>> alarms;  // every alarm watched, and whether it is on
  // The machine's clock when the last data line was read, Unix time in seconds (until the
  // first line after the catch-up: the log's last modification); none where not known.
  std::optional<double> lastLineReceived;
  bool catchingUp = false;
};

// `health`: a followed run's; none for a plain run.
std::string MetricsText(const StationReport& report, const FollowedHealth* health = nullptr);
// Before a followed run has read its logs: no figure of them, only what the run knows.
std::string StartMetricsText(const std::string& station, const FollowedHealth& health);

// The interval the figures of "the last interval" come from: the latest row holding data
// lines that ends at or before the last data line's stamp. The row that line falls in is
// still open (more lines may join it), so it is never the one. Nothing when no row is closed.
const IntervalRow* LastClosedInterval(const StationReport& report);

}  // namespace trevolo::report
