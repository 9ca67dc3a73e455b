/*
 * Leads the data lines of one log after another through the stretches, outages, interval rows and
 * fit blocks, and settles what these gathered into one report. Lines with a readable stamp first
 * wait in the early sample; once it is full, or at the end, the threshold is fixed and they are
 * replayed in order, later lines going straight through. State carries over from log to log, while
 * Finish moves it out and so comes last.
 */
#include "StationAnalysis.h"

#include <algorithm>
#include <utility>

#include "HeadlineFigures.h"

namespace trevolo::report {

namespace {

// A drive outage lasts ten minutes, or a whole interval where intervals are shorter.
constexpr Millis kLeastOutageMs = 600000;

}  // namespace

// Members are initialised in the order the header declares them, so zone_ and intervalMs_ are
// ready for those built from them. An interval of 0 or less counts as one minute; intervals of 5
// minutes bring the least outage down to 5.
StationAnalysis::StationAnalysis(const ReportSettings& settings)
    : settings_(settings),
      format_(settings.timeFormat ? StampFormat(*settings.timeFormat) : StampFormat()),
      zone_(settings.zone ? *settings.zone : StationZone::OfEnvironment()),
      trueTimes_(zone_),
      intervalMs_(int64_t{std::max(1, settings.intervalMinutes)} * 60000),
      outages_(std::min(intervalMs_, kLeastOutageMs)),
      rows_(intervalMs_, zone_) {}

void StationAnalysis::ReadLog(const std::string& fileName) {
  logs_.push_back(fileName);
  // A ForceEnd still set from the log before must not end this one.
  log_.reader.ForceEnd = false;
  trevolo::ReadLog(fileName, log_, *this,
                   {.format = &format_, .questions = questions, .ahead = readAhead});
}

void StationAnalysis::Line(const DataLine& line) {
  ++fig_.lines;
  if (line.moment) {
    Take(trueTimes_.Of(*line.moment), line.values);
  } else {
    ++fig_.unreadableStamps;
  }
  // Told only once the line is in the figures, and once at most per line, even where replaying the
  // early sample closed several rows.
  if (rowClosed_) {
    rowClosed_ = false;
    if (onIntervalClosed) onIntervalClosed();
  }
  // Looking at the clock every line would cost more than the line itself.
  if ((fig_.lines & 0xFFF) == 0 && onTick) onTick();
}

void StationAnalysis::Take(Millis t, const LineValues& v) {
  if (thresholdFixed_) {
    HandleLine(t, v);
    return;
  }
  if (early_.Add(t, v)) FixPauseThreshold();
}

void StationAnalysis::FixPauseThreshold() {
  threshold_ = early_.Threshold();
  stretches_.SetPause(threshold_.pauseMs);
  rows_.SetLineSpacing(threshold_.lineSpacingMs);
  blocks_.SetLineSpacing(threshold_.lineSpacingMs);
  thresholdFixed_ = true;
  for (const auto& [t, v] : early_.TakeLines()) HandleLine(t, v);
}

void StationAnalysis::HandleLine(Millis t, const LineValues& v) {
  if (!fig_.first) fig_.first = t;
  fig_.last = t;
  const double p = v.AmplitudeFromRim_mm * v.EllipseShortAxis_mm;
  // The stretches take the line first: Angle() and LastAreaStep(), read below, then belong to this
  // line.
  const StretchStep step = stretches_.Take(t, v.PrecessionAngle_Degrees, p);
  outages_.Take(t, v.DrivePulseWidth != 0, step != StretchStep::kOn);
  const double areaStep = stretches_.LastAreaStep();
  if (rows_.Take(t, v, stretches_.Angle(), p, areaStep, step)) rowClosed_ = true;
  blocks_.Take(t, stretches_.Angle(), v.AmplitudeFromRim_mm, v.EllipseShortAxis_mm, areaStep,
               step);
}

StationReport StationAnalysis::Result() const {
  StationAnalysis done = *this;
  return done.Finish();
}

StationReport StationAnalysis::Finish() {
  // A recording too short to fill the sample still has all its stamped lines waiting here.
  if (!thresholdFixed_) FixPauseThreshold();
  stretches_.End();
  blocks_.EndBlock();
  StationReport report;
  report.logs = std::move(logs_);  // the analysis ends here: no copy of thousands of names
  report.zone = zone_;
  report.figures = fig_;
  report.figures.gaps = stretches_.Gaps();
  report.figures.timeBack = stretches_.TimeBacks();
  report.figures.driveOff = outages_.Found();
  IntervalRows::ClosedRows closed = rows_.TakeResult();
  EllipseInputs ellipse;
  ellipse.rounding = blocks_.Rounding();
  ellipse.points = blocks_.TakePoints();
  ellipse.metres = settings_.lengthMetres;
  ellipse.lengthErrorMetres = settings_.lengthErrorMetres;
  const RowShares shares =
      SettleHeadline(report.figures, stretches_.Totals(), settings_.latitude, std::move(ellipse));
  // Made whole only now that the fit's matrices are gone.
  report.rows = IntervalRows::Expand(std::move(closed));
  SettleRowShares(report, shares);
  return report;
}

StationReport AnalyseLogs(const std::vector<std::string>& logs, const ReportSettings& settings,
                          std::vector<IoError>* errors) {
  StationAnalysis analysis(settings);
  for (const std::string& log : logs) {
    try {
      analysis.ReadLog(log);
    } catch (IoError& e) {
      // Without a list the first error leaves the function, and no report is made.
      if (!errors) throw;
      errors->push_back(e);
    }
  }
  return analysis.Finish();
}

}  // namespace trevolo::report
