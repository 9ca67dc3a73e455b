#include "StationAnalysis.h"

#include <algorithm>
#include <cmath>

#include "Answer.h"
#include "EllipseFit.h"

namespace trevolo::report {

namespace {

// An end of a stretch is read from the lines of about its first (last) ten minutes, at
// least kEndSeconds: the reading noise and the rounding to whole degrees of single lines
// average out, and ten minutes are short against the hours over which the rate changes
// with the direction. Whole degrees are no random error where the plane turns by a degree
// or two in that time: their mean leans by up to a tenth of a degree, depending on where
// the steps from one degree to the next fall. Over a span in which the plane turns by a
// whole number of degrees it does not lean at all, whatever the noise, so an end is read
// over such a span; the rate that sizes it is a line fit over the end's half hour.
constexpr double kEndSeconds = 600;
constexpr double kLocalRateSeconds = 1800;
// An interval's rate needs ten minutes of one stretch, less the lines' spacing at either
// side (the first line of an interval may come up to a spacing after its start, the last
// up to a spacing before its end).
constexpr Millis kRateMs = 600000;
// Rounding to whole degrees alone leaves this variance (a uniform error of +-0.5).
constexpr double kRoundingVariance = 1.0 / 12.0;
// A drive outage lasts ten minutes, or a whole interval where intervals are shorter.
constexpr Millis kLeastOutageMs = 600000;
constexpr std::size_t kLeastSample = 16;

// The plane's direction in [0, 180).
double Direction(double u) {
  double d = std::fmod(u, 180.0);
  if (d < 0) d += 180.0;
  return d >= 180.0 ? 0.0 : d;
}

std::optional<double> Finite(double v) {
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

struct EndReading {
  double value = 0;
  double variance = 0;
};

// The unwrapped angle at a stretch's end, relative to that of its first (last) line, and
// its variance. `points` are (seconds from that line, angle relative to it) of the lines
// nearest to it, in any order; `span` is the stretch's duration.
EndReading ReadEnd(const std::vector<std::pair<double, double>>& points, double span) {
  const double local = std::min(kLocalRateSeconds, span / 2);
  LineFit rateFit;
  double reach = 0;
  for (const auto& [d, v] : points) {
    reach = std::max(reach, d);
    if (d <= local) rateFit.Add(d, v);
  }
  const std::optional<double> rate = rateFit.Slope();
  if (rate && *rate != 0 && std::isfinite(*rate)) {
    const double turn = std::fabs(*rate);
    const double window = std::ceil(turn * kEndSeconds) / turn;
    if (window <= local && window <= reach) {
      double n = 0, sumD = 0, sumV = 0;
      for (const auto& [d, v] : points) {
        if (d > window) continue;
        n += 1;
        sumD += d;
        sumV += v;
      }
      const double meanD = sumD / n;
      // The residual spread of the rate's fit holds that of the reading and rounding. The
      // rate's own error moves the end by the window's middle's distance from it, and it
      // is not independent of the window's mean: the same lines went into both.
      const double fitMiddle = rateFit.st / rateFit.n;
      const double spread = rateFit.VarianceAt(fitMiddle) * rateFit.n;
      const double sxx = rateFit.stt - rateFit.st * rateFit.st / rateFit.n;
      const double variance =
          spread * (1 / n + meanD * meanD / sxx + 2 * meanD * (fitMiddle - meanD) / sxx);
      return {sumV / n - *rate * meanD, variance};
    }
  }
  // Too short a stretch, or a plane too slow to turn by a degree in the half hour: a line
  // over the end's ten minutes.
  LineFit fit;
  for (const auto& [d, v] : points) {
    if (d <= kEndSeconds) fit.Add(d, v);
  }
  return {fit.ValueAt(0), fit.VarianceAt(0)};
}

}  // namespace

std::optional<double> LineFit::Slope() const {
  if (n < 2) return std::nullopt;
  const double sxx = stt - st * st / n;
  if (!(sxx > 0)) return std::nullopt;
  return (stu - st * su / n) / sxx;
}

double LineFit::ValueAt(double t) const {
  if (n == 0) return 0;
  const auto slope = Slope();
  const double mean = su / n;
  return slope ? mean + *slope * (t - st / n) : mean;
}

double LineFit::VarianceAt(double t) const {
  if (n == 0) return kRoundingVariance;
  const double sxx = stt - st * st / n;
  double s2 = kRoundingVariance;
  if (n > 2 && sxx > 0) {
    const double sxy = stu - st * su / n;
    const double syy = suu - su * su / n;
    s2 = std::max(s2, (syy - sxy * sxy / sxx) / (n - 2));
  }
  const double dt = t - st / n;
  return sxx > 0 ? s2 * (1 / n + dt * dt / sxx) : s2 / n;
}

void StationAnalysis::SpreadSum::Add(double v, bool first) {
  sum += v;
  if (first || v < min) min = v;
  if (first || v > max) max = v;
}

StationAnalysis::StationAnalysis(const ReportSettings& settings)
    : settings_(settings),
      format_(settings.timeFormat ? StampFormat(*settings.timeFormat) : StampFormat()),
      intervalMs_(int64_t{std::max(1, settings.intervalMinutes)} * 60000),
      outages_(std::min(intervalMs_, kLeastOutageMs)) {
  early_.reserve(kSampleLines);
}

void StationAnalysis::ReadLog(const std::string& fileName) {
  logs_.push_back(fileName);
  log_.reader.ForceEnd = false;
  trevolo::ReadLog(fileName, log_, *this, {.format = &format_, .questions = this});
}

void StationAnalysis::Line(const DataLine& line) {
  ++fig_.lines;
  if (line.moment) {
    Take(*line.moment, line.values);
  } else {
    ++fig_.unreadableStamps;
  }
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
  early_.emplace_back(t, v);
  if (early_.size() == kSampleLines) FixPauseThreshold();
}

void StationAnalysis::FixPauseThreshold() {
  std::vector<Millis> sample;
  for (std::size_t k = 1; k < early_.size(); ++k) {
    const Millis dt = early_[k].first - early_[k - 1].first;
    if (dt >= 0) sample.push_back(dt);
  }
  if (sample.size() >= kLeastSample) {
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    lineSpacingMs_ = *middle;
    pauseMs_ = std::max<Millis>(pauseMs_, 20 * *middle);
  }
  thresholdFixed_ = true;
  for (const auto& [t, v] : early_) HandleLine(t, v);
  early_.clear();
  early_.shrink_to_fit();
}

void StationAnalysis::HandleLine(Millis t, const LineValues& v) {
  if (!fig_.first) fig_.first = t;
  fig_.last = t;
  const double raw = v.PrecessionAngle_Degrees;
  const bool newStretch = !inStretch_ || t < lastT_ || t - lastT_ > pauseMs_;
  outages_.Take(t, v.DrivePulseWidth != 0, newStretch);
  const double p = v.AmplitudeFromRim_mm * v.EllipseShortAxis_mm;
  if (!inStretch_) {
    StartStretch(t, raw);
  } else if (t < lastT_) {
    fig_.timeBack.push_back({t, static_cast<double>(lastT_ - t) / 1000.0});
    EndStretch();
    StartStretch(t, raw);
    // The hour the clock went back into is a second one: its rows are its own.
    EnterRow(t);
  } else {
    if (t - lastT_ > pauseMs_) {
      fig_.gaps.push_back({lastT_, t});
      EndStretch();
      StartStretch(t, raw);
    } else {
      // Consecutive readings of one plane differ by far less than 90 degrees; the nearest
      // equivalent of the new reading is where the plane went.
      const double delta = raw - lastRaw_;
      u_ += delta - 180.0 * std::round(delta / 180.0);
      lastRaw_ = raw;
      stretchPArea_ += (lastP_ + p) / 2 * static_cast<double>(t - lastT_) / 1000.0;
      const double s = static_cast<double>(t - stretchStart_) / 1000.0;
      if (s <= kLocalRateSeconds && head_.size() < kEndLines) head_.emplace_back(s, u_ - startU_);
      endRing_[static_cast<std::size_t>(endCount_++) % kEndLines] = {s, u_};
    }
  }
  lastT_ = t;
  lastP_ = p;

  if (row_ < 0 || t < rowStart_ || t >= rowStart_ + intervalMs_) EnterRow(t);
  if (!piece_.open) piece_ = {true, t, t, u_, {}, 0, 0, p, {}};
  const double sinceStart = static_cast<double>(t - piece_.start) / 1000.0;
  piece_.areaP += (piece_.lastP + p) / 2 * static_cast<double>(t - piece_.end) / 1000.0;
  piece_.lastP = p;
  piece_.sumP += p;
  piece_.end = t;
  piece_.fit.Add(sinceStart, u_ - piece_.u0);
  piece_.fitP.Add(sinceStart, piece_.areaP);

  Row& row = CurrentRow();
  const bool first = row.lines++ == 0;
  row.sumT += static_cast<double>(t - rowStart_);
  const double values[8] = {u_,
                            v.EllipseShortAxis_mm,
                            double(v.APeakCenter),
                            double(v.APeakRim_1),
                            double(v.APeakRim_2),
                            v.TPassCenter,
                            double(v.DrivePulseWidth),
                            v.AmplitudeFromRim_mm};
  for (int k = 0; k < 8; ++k) row.spreads[static_cast<std::size_t>(k)].Add(values[k], first);
}

void StationAnalysis::StartStretch(Millis t, double raw) {
  // After a pause the plane turned on unseen, maybe by more than 90 degrees: the turned
  // angle never crosses a pause. For the drawn angle only, the new stretch starts at the
  // equivalent of its reading nearest to where the mean rate so far brings the plane.
  double predicted = raw;
  if (anyStretch_) {
    const double rate = seconds_ > 0 ? turned_ / seconds_ : 0.0;
    predicted = u_ + rate * static_cast<double>(t - lastT_) / 1000.0;
  }
  inStretch_ = true;
  stretchStart_ = t;
  lastRaw_ = raw;
  u_ = raw + 180.0 * std::round((predicted - raw) / 180.0);
  startU_ = u_;
  anyStretch_ = true;
  head_.clear();
  head_.emplace_back(0.0, 0.0);
  stretchPArea_ = 0;
  endCount_ = 0;
  endRing_[static_cast<std::size_t>(endCount_++)] = {0.0, u_};
}

void StationAnalysis::EndStretch() {
  EndPiece();
  if (!inStretch_) return;
  const double duration = static_cast<double>(lastT_ - stretchStart_) / 1000.0;
  if (duration > 0) {
    std::vector<std::pair<double, double>> tail;
    const int64_t count = std::min<int64_t>(endCount_, kEndLines);
    tail.reserve(static_cast<std::size_t>(count));
    for (int64_t k = endCount_ - 1; k >= endCount_ - count; --k) {
      const auto& [s, u] = endRing_[static_cast<std::size_t>(k) % kEndLines];
      tail.emplace_back(duration - s, u - u_);  // from the stretch's last line
    }
    const EndReading start = ReadEnd(head_, duration), end = ReadEnd(tail, duration);
    // Taken from the first and last angle, so that a still plane turns by exactly 0.
    const double turned = (u_ - startU_) + end.value - start.value;
    turned_ += turned;
    turnedAbs_ += std::fabs(turned);
    seconds_ += duration;
    pArea_ += stretchPArea_;
    turnedVariance_ += end.variance + start.variance;
  }
  inStretch_ = false;
}

void StationAnalysis::EnterRow(Millis t) {
  EndPiece();
  if (row_ >= 0) rowClosed_ = true;
  // Aligned to the clock: multiples of the interval since 1970-01-01 00:00, so any
  // interval that divides a day starts at midnight and at whole hours.
  Millis start = t / intervalMs_ * intervalMs_;
  if (start > t) start -= intervalMs_;
  rowStart_ = start;
  rows_.emplace_back().start = start;
  row_ = static_cast<std::ptrdiff_t>(rows_.size()) - 1;
}

void StationAnalysis::EndPiece() {
  if (!piece_.open) return;
  piece_.open = false;
  const Millis length = piece_.end - piece_.start;
  if (row_ >= 0 && length > CurrentRow().bestMs) {
    Row& row = CurrentRow();
    row.bestMs = length;
    row.bestSlope = piece_.fit.Slope();
    row.bestMeanU = piece_.u0 + piece_.fit.su / piece_.fit.n;
    row.bestMeanP = piece_.fitP.Slope().value_or(piece_.sumP / piece_.fit.n);
  }
}

StationReport StationAnalysis::Result() const {
  StationAnalysis done = *this;
  if (!done.thresholdFixed_) done.FixPauseThreshold();
  done.EndStretch();
  return done.Build();
}

StationReport StationAnalysis::Build() const {
  StationReport report;
  report.logs = logs_;
  Figures& f = report.figures;
  f = fig_;
  f.hours = seconds_ / 3600.0;
  f.driveOff = outages_.Found();
  for (const Row& row : rows_) {
    IntervalRow r;
    r.start = row.start;
    r.end = row.start + intervalMs_;
    r.lines = row.lines;
    if (row.bestMs >= kRateMs - 2 * lineSpacingMs_ && row.bestSlope) {
      r.rateDegPerHour = Finite(*row.bestSlope * 3600);
    }
    if (row.bestMs >= 0) r.directionDeg = Direction(row.bestMeanU);
    if (row.bestMs >= 0) r.pMm2 = Finite(row.bestMeanP);
    if (row.lines > 0) {
      r.meanAt = row.start + std::llround(row.sumT / static_cast<double>(row.lines));
    }
    std::optional<Spread>* spreads[8] = {&r.angleDeg,         &r.ellipseMm,  &r.aCenter,
                                         &r.aRim1,           &r.aRim2,     &r.tPassCenter,
                                         &r.drivePulseWidth, &r.amplitudeMm};
    for (std::size_t k = 0; k < 8; ++k) *spreads[k] = row.spreads[k].Of(row.lines);
    report.rows.push_back(r);
  }
  f.intervals = static_cast<int64_t>(report.rows.size());

  if (seconds_ > 0) {
    const double hours = seconds_ / 3600.0;
    f.rateDegPerHour = Finite(turned_ / hours);
    const double half = 1.96 * std::sqrt(turnedVariance_) / hours;
    if (f.rateDegPerHour && std::isfinite(half)) {
      f.rateCi95Low = *f.rateDegPerHour - half;
      f.rateCi95High = *f.rateDegPerHour + half;
    }
  }
  if (settings_.latitude && std::isfinite(*settings_.latitude)) {
    f.latitudeDeg = settings_.latitude;
    const double expected = FoucaultRate(*settings_.latitude);
    f.expectedDegPerHour = expected;
    if (f.rateDegPerHour && expected > 0 && f.hours >= kLeastRateHours) {
      f.deviationPercent = Finite((std::fabs(*f.rateDegPerHour) - expected) / expected * 100);
    }
  }
  // A rate whose interval holds 0 may be no turning at all: no half period to give.
  if (f.rateDegPerHour && *f.rateDegPerHour != 0 && f.hours >= kLeastRateHours &&
      !RateHoldsZero(f)) {
    f.halfPeriodHours = Finite(180.0 / std::fabs(*f.rateDegPerHour));
  }
  const std::optional<double> meanP = seconds_ > 0 ? Finite(pArea_ / seconds_) : std::nullopt;
  SettleDirectionAndEllipse(report, turnedAbs_ >= 180.0, meanP, settings_.lengthMetres);
  return report;
}

double FoucaultRate(double latitudeDeg) {
  constexpr double kSiderealDegPerHour = 15.0411;
  return kSiderealDegPerHour * std::fabs(std::sin(latitudeDeg * M_PI / 180.0));
}

StationReport AnalyseLogs(const std::vector<std::string>& logs, const ReportSettings& settings,
                          std::vector<IoError>* errors) {
  StationAnalysis analysis(settings);
  for (const std::string& log : logs) {
    try {
      analysis.ReadLog(log);
    } catch (IoError& e) {
      if (!errors) throw;
      errors->push_back(e);
    }
  }
  return analysis.Result();
}

}  // namespace trevolo::report
