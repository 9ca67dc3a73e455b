#include "Alarms.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Stamp.h"

namespace trevolo::report {
namespace {

constexpr Millis kDayMs = 24LL * 3600 * 1000;

int Index(AlarmKind kind) {
  return static_cast<int>(kind);
}

// "12.0 minutes", or "49.5 hours" once minutes grow hard to read.
std::string Duration(Alarms::Clock::duration d) {
  const double minutes = std::chrono::duration<double, std::ratio<60>>(d).count();
  if (minutes < 120) return fmt::format("{:.1f} minutes", minutes);
  return fmt::format("{:.1f} hours", minutes / 60);
}

// "2026-12-16 10:00" of the station's clock.
std::string Minute(Millis t) {
  const std::string iso = IsoText(t);
  return iso.substr(0, 10) + " " + iso.substr(11, 5);
}

// "2026-12-16 10:00 to 11:00", the end's date shown only where it differs.
std::string SpanText(Millis start, Millis end) {
  const std::string from = Minute(start), to = Minute(end);
  return from + " to " + (from.compare(0, 10, to, 0, 10) == 0 ? to.substr(11) : to);
}

}  // namespace

const char* AlarmName(AlarmKind kind) {
  switch (kind) {
    case AlarmKind::kSilence:
      return "silence";
    case AlarmKind::kAmplitude:
      return "amplitude";
    case AlarmKind::kDeviation:
      return "deviation";
  }
  return "?";
}

Alarms::Alarms(const AlarmSettings& settings, std::optional<double> expectedDegPerHour)
    : settings_(settings), expected_(expectedDegPerHour) {}

void Alarms::Set(AlarmKind kind, bool on, std::string message) {
  const int k = Index(kind);
  const std::string line =
      std::string(on ? "alarm " : "resumed ") + AlarmName(kind) + ": " + std::move(message);
  // The newest word of an alarm that stays on is what the catch-up tells.
  if (on) onMessage_[k] = line;
  if (on_[k] == on) return;
  on_[k] = on;
  // Before the catch-up only the state moves; what is still on then is announced there.
  if (caughtUp_) events_.push_back({kind, on, line});
}

void Alarms::DataLine(Clock::time_point now) {
  if (caughtUp_ && IsOn(AlarmKind::kSilence) && lastData_) {
    Set(AlarmKind::kSilence, false, "data lines again after " + Duration(now - *lastData_));
  }
  lastData_ = now;
}

void Alarms::IntervalClosed(const IntervalRow& row) {
  JudgeAmplitude(row);
  JudgeDeviation(row);
}

void Alarms::JudgeAmplitude(const IntervalRow& row) {
  const std::optional<double> amplitude = row.MeanOf(Quantity::kAmplitude);
  if (!settings_.minAmplitudeMm || !amplitude) return;
  const double limit = *settings_.minAmplitudeMm;
  const double mean = *amplitude;
  const bool low = mean < limit;
  Set(AlarmKind::kAmplitude, low,
      fmt::format("mean amplitude {:.1f} mm in {}, {} {} mm", mean, SpanText(row.start, row.end),
                  low ? "below" : "at or above", limit));
}

void Alarms::JudgeDeviation(const IntervalRow& row) {
  if (!settings_.maxDeviationPercent || !expected_ || !(*expected_ > 0)) return;
  // The day ends with the newest interval; after the clock went back, the intervals
  // written before it that lie later than this one are no part of it.
  const Millis from = row.end - kDayMs;
  std::erase_if(day_, [&](const DayRow& r) { return r.start < from || r.start >= row.end; });
  if (row.rateDegPerHour && row.lines > 0) {
    day_.push_back({row.start, row.end, *row.rateDegPerHour, static_cast<double>(row.lines)});
  }
  const std::optional<double> rate = DayRate();
  if (!rate) return;
  const double deviation = (std::fabs(*rate) - *expected_) / *expected_ * 100;
  const double limit = *settings_.maxDeviationPercent;
  const bool off = std::fabs(deviation) > limit;
  Set(AlarmKind::kDeviation, off,
      fmt::format("rate {:.4f} deg/h over the 24 hours to {}, {:.1f} % {} Foucault's {:.4f} "
                  "deg/h, {} {} %",
                  std::fabs(*rate), Minute(row.end), std::fabs(deviation),
                  deviation < 0 ? "below" : "above", *expected_, off ? "more than" : "within",
                  limit));
}

std::optional<double> Alarms::DayRate() const {
  double weighted = 0, weights = 0;
  Millis covered = 0;
  for (const DayRow& r : day_) {
    weighted += r.rate * r.weight;
    weights += r.weight;
    covered += r.end - r.start;
  }
  if (weights <= 0 || static_cast<double>(covered) < kLeastDeviationHours * 3600 * 1000) {
    return std::nullopt;
  }
  const double rate = weighted / weights;
  return std::isfinite(rate) ? std::optional<double>(rate) : std::nullopt;
}

void Alarms::CaughtUp(Clock::time_point now, Clock::duration sinceLastData) {
  if (caughtUp_) return;
  caughtUp_ = true;
  lastData_ = now - std::max(sinceLastData, Clock::duration::zero());
  for (AlarmKind kind : {AlarmKind::kAmplitude, AlarmKind::kDeviation}) {
    if (IsOn(kind)) events_.push_back({kind, true, onMessage_[Index(kind)]});
  }
  Tick(now);
}

void Alarms::Tick(Clock::time_point now) {
  const std::optional<Clock::time_point> due = Deadline();
  if (!due || now < *due) return;
  Set(AlarmKind::kSilence, true, "no data line for " + Duration(now - *lastData_));
}

std::vector<AlarmEvent> Alarms::TakeEvents() {
  return std::exchange(events_, {});
}

std::optional<Alarms::Clock::time_point> Alarms::Deadline() const {
  if (!settings_.silenceMinutes || !caughtUp_ || IsOn(AlarmKind::kSilence) || !lastData_) {
    return std::nullopt;
  }
  return *lastData_ + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double, std::ratio<60>>(*settings_.silenceMinutes));
}

}  // namespace trevolo::report
