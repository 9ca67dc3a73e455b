#pragma once
// The alarms' logic driven by a script of the follower's steps, with the time given by the
// test: each case its settings, its steps and the lines it must announce. The script runs in
// AlarmsTest.cpp; its cases are there and in AlarmsToldTest.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Alarms.h"
#include "CivilDate.h"
#include "StationReport.h"

namespace trevolo::report::script {

using Clock = Alarms::Clock;
using Words = std::vector<std::string>;

inline Clock::time_point At(double seconds) {
  return Clock::time_point{} +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// 2026-12-16 00:00 of the station's clock, plus hours.
inline Millis StationHour(double hours) {
  return DayNumber(2026, 12, 16) * 86400000 + static_cast<Millis>(hours * 3600000);
}

// One step the follower takes; `t` in seconds of the machine's clock.
struct Step {
  enum Op { kLine, kRow, kCaughtUp, kTick, kDeadline, kOutput, kOn, kDrive } op;
  double t = 0;
  // kRow: the interval's start hour, mean amplitude (mm, < 0 for none) and rate (deg/h,
  // 0 for none); kCaughtUp: the log's age in seconds; kDeadline: when silence is due (< 0
  // for never); kOutput: which output (0: r.csv, 1: r.json), and 1 when it failed, 0
  // when it was written; kOn: the alarm (AlarmKind), and 1 when it must read on (IsOn);
  // kDrive: the hour of the outage's first line (< 0 for none: the drive is seen) and the
  // last line's hour.
  double a = 0, b = 0, c = 0;
};

inline Step Line(double t) {
  return {Step::kLine, t};
}
inline Step Tick(double t) {
  return {Step::kTick, t};
}
inline Step CaughtUp(double t, double age = 0) {
  return {Step::kCaughtUp, t, age};
}
inline Step Due(double t) {
  return {Step::kDeadline, 0, t};
}
inline Step Row(double hour, double amplitude, double rate = 0) {
  return {Step::kRow, 0, hour, amplitude, rate};
}
inline Step Failed(int output) {
  return {Step::kOutput, 0, static_cast<double>(output), 1};
}
inline Step Written(int output) {
  return {Step::kOutput, 0, static_cast<double>(output), 0};
}
inline Step On(AlarmKind kind, bool on) {
  return {Step::kOn, 0, static_cast<double>(kind), on ? 1.0 : 0.0};
}
inline Step Drive(double offSince, double last) {
  return {Step::kDrive, 0, offSince, last};
}

struct AlarmCase {
  const char* name;
  AlarmSettings settings;
  std::optional<double> expected;  // Foucault's rate
  std::vector<Step> steps;
  Words events;                      // as announced, in order
  std::vector<AlarmKind> told = {};  // by an earlier run, each begun at 0 s
};

inline void PrintTo(const AlarmCase& c, std::ostream* out) {
  *out << c.name;
}

// Settings that ask for one alarm, with its limit.
inline AlarmSettings Asking(std::optional<double> AlarmSettings::*limit, double value) {
  AlarmSettings s;
  s.*limit = value;
  return s;
}
inline AlarmSettings Silence(double minutes) {
  return Asking(&AlarmSettings::silenceMinutes, minutes);
}
inline AlarmSettings MinAmplitude(double mm) {
  return Asking(&AlarmSettings::minAmplitudeMm, mm);
}
inline AlarmSettings MaxDeviation(double percent) {
  return Asking(&AlarmSettings::maxDeviationPercent, percent);
}
inline AlarmSettings MaxDriveOff(double minutes) {
  return Asking(&AlarmSettings::maxDriveOffMinutes, minutes);
}

inline IntervalRow MakeRow(const Step& s) {
  IntervalRow row;
  row.start = StationHour(s.a);
  row.end = row.start + 3600000;
  row.lines = 2571;
  if (s.b >= 0) row.SpreadOf(Quantity::kAmplitude) = Spread{s.b, s.b - 1, s.b + 1};
  if (s.c != 0) row.rateDegPerHour = s.c;
  return row;
}

class AlarmScript : public ::testing::TestWithParam<AlarmCase> {};

}  // namespace trevolo::report::script
