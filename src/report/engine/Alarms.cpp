#include "Alarms.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trevolo::report {
namespace {

int Index(AlarmKind kind) {
  return static_cast<int>(kind);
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
    case AlarmKind::kDrive:
      return "drive";
    case AlarmKind::kOutput:
      return "output";
  }
  return "?";
}

std::optional<AlarmKind> AlarmNamed(std::string_view name) {
  for (int k = 0; k < kAlarmKinds; ++k) {
    if (name == AlarmName(static_cast<AlarmKind>(k))) return static_cast<AlarmKind>(k);
  }
  return std::nullopt;
}

Alarms::Alarms(const AlarmSettings& settings, std::optional<double> expectedDegPerHour,
               const std::vector<ToldAlarm>& told)
    : settings_(settings), expected_(expectedDegPerHour) {
  for (const ToldAlarm& alarm : told) {
    told_[Index(alarm.kind)] = true;
    toldBegan_[Index(alarm.kind)] = alarm.began;
  }
  // The outputs were judged as the follower opened them: one not among the failures then
  // can be written.
  judged_[Index(AlarmKind::kOutput)] = true;
}

void Alarms::Set(AlarmKind kind, bool on, const AlarmFinding& finding) {
  const int k = Index(kind);
  // The newest finding of an alarm is what the catch-up tells.
  finding_[k] = finding;
  judged_[k] = true;
  if (on_[k] == on) return;
  on_[k] = on;
  // Before the catch-up only the judgment moves; it is held against what was told there.
  if (caughtUp_) {
    told_[k] = on;
    events_.push_back({kind, on, finding});
  }
}

void Alarms::DataLine(Clock::time_point now) {
  if (caughtUp_ && on_[Index(AlarmKind::kSilence)] && lastData_) {
    Set(AlarmKind::kSilence, false, {.silence = now - *lastData_});
  }
  lastData_ = now;
}

void Alarms::IntervalClosed(const IntervalRow& row, bool shareKnown) {
  JudgeAmplitude(row);
  JudgeDeviation(row, shareKnown);
}

void Alarms::JudgeAmplitude(const IntervalRow& row) {
  const std::optional<double> amplitude = row.MeanOf(Quantity::kAmplitude);
  if (!settings_.minAmplitudeMm || !amplitude) return;
  const double limit = *settings_.minAmplitudeMm;
  const double mean = *amplitude;
  Set(AlarmKind::kAmplitude, mean < limit,
      {.start = row.start, .end = row.end, .value = mean, .limit = limit});
}

void Alarms::JudgeDeviation(const IntervalRow& row, bool shareKnown) {
  if (!settings_.maxDeviationPercent || !expected_ || !(*expected_ > 0)) return;
  day_.Take(row, shareKnown);
  const std::optional<DayFigure> day = DayRate();
  if (!day) return;
  const double deviation = DeviationPercent(day->rate, *expected_);
  const double limit = *settings_.maxDeviationPercent;
  Set(AlarmKind::kDeviation, std::fabs(deviation) > limit,
      {.end = row.end,
       .value = std::fabs(day->rate),
       .deviationPercent = deviation,
       .expected = *expected_,
       .corrected = day->corrected,
       .limit = limit});
}

void Alarms::DriveLooked(std::optional<Millis> offSince, Millis last) {
  if (!settings_.maxDriveOffMinutes) return;
  const int k = Index(AlarmKind::kDrive);
  const double limit = *settings_.maxDriveOffMinutes;
  if (!offSince) {
    Set(AlarmKind::kDrive, false, {.start = finding_[k].start, .end = last, .limit = limit});
    return;
  }
  // An outage shorter than the limit after a pause leaves an alarm that is on, on.
  if (static_cast<double>(last - *offSince) >= limit * 60000) {
    Set(AlarmKind::kDrive, true, {.start = *offSince, .end = last, .limit = limit});
  }
}

bool Alarms::Watches(AlarmKind kind) const {
  switch (kind) {
    case AlarmKind::kSilence:
      return settings_.silenceMinutes.has_value();
    case AlarmKind::kAmplitude:
      return settings_.minAmplitudeMm.has_value();
    case AlarmKind::kDeviation:
      return settings_.maxDeviationPercent && expected_ && *expected_ > 0;
    case AlarmKind::kDrive:
      return settings_.maxDriveOffMinutes.has_value();
    case AlarmKind::kOutput:
      return true;
  }
  return false;
}

void Alarms::CaughtUp(Clock::time_point now, Clock::duration sinceLastData) {
  if (caughtUp_) return;
  lastData_ = now - std::max(sinceLastData, Clock::duration::zero());
  // Silence is judged here, by the log's age, as the deadline would judge it.
  const std::optional<Clock::time_point> due = SilenceDue();
  Set(AlarmKind::kSilence, due && now >= *due, {.silence = now - *lastData_});
  caughtUp_ = true;
  // Every alarm, silence (the first kind) last, as it was judged last.
  for (int n = 1; n <= kAlarmKinds; ++n) {
    const int k = n % kAlarmKinds;
    const auto kind = static_cast<AlarmKind>(k);
    if (!Watches(kind)) {
      told_[k] = false;
      continue;
    }
    // Nothing judged yet: as it was.
    if (!judged_[k]) on_[k] = told_[k];
    if (on_[k] == told_[k]) continue;
    events_.push_back(
        {kind, on_[k], on_[k] ? finding_[k] : EndSeenAtCatchUp(kind, now, sinceLastData)});
    told_[k] = on_[k];
  }
}

AlarmFinding Alarms::EndSeenAtCatchUp(AlarmKind kind, Clock::time_point now,
                                      Clock::duration sinceLastData) const {
  switch (kind) {
    case AlarmKind::kSilence: {
      // From the last line before the silence began to the log's newest: the most it lasted.
      const auto limit = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double, std::ratio<60>>(*settings_.silenceMinutes));
      const Clock::time_point lastBefore = toldBegan_[Index(kind)] - limit;
      return {.silence = std::max(
                  now - std::max(sinceLastData, Clock::duration::zero()) - lastBefore, limit)};
    }
    case AlarmKind::kOutput:
      // The outputs that failed in the earlier run are not known by name.
      return {};
    default:
      return finding_[Index(kind)];
  }
}

void Alarms::Tick(Clock::time_point now) {
  const std::optional<Clock::time_point> due = Deadline();
  if (!due || now < *due) return;
  Set(AlarmKind::kSilence, true, {.silence = now - *lastData_});
}

void Alarms::OutputFailed(const std::string& output, const std::string& reason) {
  std::erase_if(failingOutputs_, [&](const AlarmFinding& f) { return f.output == output; });
  failingOutputs_.push_back({.output = output, .reason = reason});
  Set(AlarmKind::kOutput, true, failingOutputs_.back());
}

void Alarms::OutputWritten(const std::string& output) {
  if (std::erase_if(failingOutputs_, [&](const AlarmFinding& f) { return f.output == output; }) ==
      0) {
    return;
  }
  // While others still fail, the alarm stays on in the words of one of them.
  Set(AlarmKind::kOutput, !failingOutputs_.empty(),
      failingOutputs_.empty() ? AlarmFinding{.output = output} : failingOutputs_.back());
}

std::vector<AlarmEvent> Alarms::TakeEvents() {
  return std::exchange(events_, {});
}

std::optional<Alarms::Clock::time_point> Alarms::Deadline() const {
  return caughtUp_ ? SilenceDue() : std::nullopt;
}

std::optional<Alarms::Clock::time_point> Alarms::SilenceDue() const {
  if (!settings_.silenceMinutes || on_[Index(AlarmKind::kSilence)] || !lastData_) {
    return std::nullopt;
  }
  return *lastData_ + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double, std::ratio<60>>(*settings_.silenceMinutes));
}

}  // namespace trevolo::report
