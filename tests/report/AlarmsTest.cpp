// The alarms' logic with the time given by the test (AlarmScript.h): when each alarm begins
// and ends, what it says, that nothing of the catch-up is announced but what is still on,
// and the deviation alarm on a pendulum of known truth running 3 % fast or slow.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AlarmScript.h"
#include "AlarmText.h"
#include "Alarms.h"
#include "CivilDate.h"
#include "EllipseFit.h"
#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using namespace script;

TEST_P(AlarmScript, AnnouncesWhatItShould) {
  const AlarmCase& c = GetParam();
  std::vector<ToldAlarm> told;
  for (AlarmKind kind : c.told) told.push_back({kind, At(0)});
  Alarms alarms(c.settings, c.expected, told);
  Words seen;
  for (const Step& s : c.steps) {
    switch (s.op) {
      case Step::kLine:
        alarms.DataLine(At(s.t));
        break;
      case Step::kRow:
        alarms.IntervalClosed(MakeRow(s));
        break;
      case Step::kCaughtUp:
        alarms.CaughtUp(At(s.t), std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(s.a)));
        break;
      case Step::kTick:
        alarms.Tick(At(s.t));
        break;
      case Step::kOutput: {
        const std::string output = s.a == 0 ? "r.csv" : "r.json";
        if (s.b != 0) {
          alarms.OutputFailed(output, "no space left on device");
        } else {
          alarms.OutputWritten(output);
        }
        break;
      }
      case Step::kOn:
        EXPECT_EQ(alarms.IsOn(static_cast<AlarmKind>(s.a)), s.b != 0)
            << AlarmName(static_cast<AlarmKind>(s.a)) << " after " << seen.size() << " events";
        break;
      case Step::kDrive:
        alarms.DriveLooked(s.a < 0 ? std::nullopt : std::optional<Millis>(StationHour(s.a)),
                           StationHour(s.b));
        break;
      case Step::kDeadline:
        if (s.a < 0) {
          EXPECT_FALSE(alarms.Deadline().has_value()) << "after " << seen.size() << " events";
        } else {
          EXPECT_EQ(alarms.Deadline(), std::optional(At(s.a)))
              << "after " << seen.size() << " events";
        }
        break;
    }
    for (const AlarmEvent& e : alarms.TakeEvents()) {
      const std::string message = AlarmMessage(e, StationZone());
      EXPECT_EQ(message.rfind(
                    std::string(e.begins ? "alarm " : "resumed ") + AlarmName(e.kind) + ": ", 0),
                0u)
          << message;
      seen.push_back(message);
    }
  }
  EXPECT_EQ(seen, c.events);
}

const double kFoucault48 = FoucaultRate(48);  // 11.1777 deg/h

// Hours [from, to) of intervals at `rate`, amplitude 60 mm.
std::vector<Step> Hours(double from, double to, double rate) {
  // The end is excluded: Hours(0, 12, rate) makes twelve intervals, the last starting at 11:00 and
  // ending at 12:00, which is the time an event then names.
  std::vector<Step> steps;
  for (double h = from; h < to; ++h) steps.push_back(Row(h, 60, rate));
  return steps;
}

// Lets single steps stand between runs of hours. In DeviationAfterHalfADay, hours 0 to 10 give
// eleven rates, hour 11 has none, and hour 12 brings the twelfth, so the alarm comes at 13:00 and
// not at 12:00.
std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Alarms, AlarmScript,
    ::testing::Values(
        AlarmCase{"NoOptionsNoAlarm",
                  {},
                  kFoucault48,
                  {CaughtUp(0, 1e6), Row(0, 1, 30), Tick(1e7), Due(-1)},
                  {}},
        AlarmCase{"SilenceBeginsAtItsTimeAndEndsWithALine",
                  Silence(10),
                  {},
                  {Line(0), CaughtUp(0), Due(600), Tick(599), Due(600), Tick(600), Due(-1),
                   Tick(700), Line(852), Due(1452)},
                  {"alarm silence: no data line for 10.0 minutes",
                   "resumed silence: data lines again after 14.2 minutes"}},
        AlarmCase{"ALineKeepsSilenceAway",
                  Silence(2.5),
                  {},
                  {CaughtUp(0), Line(100), Tick(249), Due(250), Tick(250)},
                  {"alarm silence: no data line for 2.5 minutes"}},
        AlarmCase{"NoSilenceWhileCatchingUp",
                  Silence(10),
                  {},
                  {Due(-1), Line(0), Tick(5000), Due(-1), Line(6000), CaughtUp(6000), Due(6600)},
                  {}},
        AlarmCase{"StationDeadForTwoDaysAnnouncedAtStart",
                  Silence(15),
                  {},
                  {Line(0), CaughtUp(30, 2 * 86400), Tick(40), Line(50)},
                  {"alarm silence: no data line for 48.0 hours",
                   "resumed silence: data lines again after 48.0 hours"}},
        AlarmCase{"LogWrittenJustBeforeTheStart",
                  Silence(15),
                  {},
                  {CaughtUp(1000, 600), Due(1300), Tick(1299), Tick(1300)},
                  {"alarm silence: no data line for 15.0 minutes"}},
        AlarmCase{"CatchUpOnlyOnce",
                  Silence(15),
                  {},
                  {CaughtUp(0), Line(100), CaughtUp(200, 1e6), Due(1000)},
                  {}},
        AlarmCase{"AmplitudeLowAndBack",
                  MinAmplitude(50),
                  {},
                  {CaughtUp(0), Row(10, 50), Row(11, 41.3), Row(12, 40), Row(13, 52), Row(14, -1),
                   Row(15, 51)},
                  {"alarm amplitude: mean amplitude 41.3 mm in 2026-12-16 11:00 to 12:00, "
                   "below 50 mm",
                   "resumed amplitude: mean amplitude 52.0 mm in 2026-12-16 13:00 to 14:00, "
                   "at or above 50 mm"}},
        AlarmCase{"AmplitudeOverMidnight",
                  MinAmplitude(45.5),
                  {},
                  {CaughtUp(0), Row(23, 45.4)},
                  {"alarm amplitude: mean amplitude 45.4 mm in 2026-12-16 23:00 to "
                   "2026-12-17 00:00, below 45.5 mm"}},
        // Of the catch-up only what is still on is told, once, as it begins.
        AlarmCase{
            "AmplitudeStillLowAtCatchUp",
            MinAmplitude(50),
            {},
            {Row(0, 30), Row(1, 60), Row(2, 30), Row(3, 20), CaughtUp(0), Row(4, 10), Row(5, 55)},
            {"alarm amplitude: mean amplitude 20.0 mm in 2026-12-16 03:00 to 04:00, "
             "below 50 mm",
             "resumed amplitude: mean amplitude 55.0 mm in 2026-12-16 05:00 to 06:00, "
             "at or above 50 mm"}},
        AlarmCase{"AmplitudeGoneBeforeCatchUp",
                  MinAmplitude(50),
                  {},
                  {Row(0, 30), Row(1, 60), CaughtUp(0)},
                  {}},
        // 3 % fast: judged only once 12 hours have a rate.
        AlarmCase{"DeviationAfterHalfADay",
                  MaxDeviation(2),
                  kFoucault48,
                  Join({{CaughtUp(0)},
                        Hours(0, 11, kFoucault48 * 1.03),
                        {Row(11, 60)},
                        Hours(12, 13, kFoucault48 * 1.03)}),
                  {"alarm deviation: rate as measured 11.5130 deg/h over the 24 hours to 2026-12-16 "
                   "13:00, 3.0 % above Foucault's 11.1777 deg/h, more than 2 %"}},
        // The rate signed the other way (the angle written running back) counts as its size.
        AlarmCase{"DeviationSlowTurningBack",
                  MaxDeviation(2),
                  kFoucault48,
                  Join({{CaughtUp(0)}, Hours(0, 12, -kFoucault48 * 0.97)}),
                  {"alarm deviation: rate as measured 10.8424 deg/h over the 24 hours to 2026-12-16 "
                   "12:00, 3.0 % below Foucault's 11.1777 deg/h, more than 2 %"}},
        // A day at Foucault's rate after a day 10 % fast: the old day leaves the window.
        AlarmCase{
            "DeviationEndsWhenTheDayIsGood",
            MaxDeviation(2),
            kFoucault48,
            Join({Hours(0, 24, kFoucault48 * 1.1), {CaughtUp(0)}, Hours(24, 47, kFoucault48)}),
            {"alarm deviation: rate as measured 12.2955 deg/h over the 24 hours to 2026-12-17 "
             "00:00, 10.0 % above Foucault's 11.1777 deg/h, more than 2 %",
             "resumed deviation: rate as measured 11.3640 deg/h over the 24 hours to 2026-12-17 "
             "20:00, 1.7 % above Foucault's 11.1777 deg/h, within 2 %"}},
        // After the clock went back an hour, the hours written before it and now ahead of
        // the newest interval are no part of its day.
        AlarmCase{
            "ClockBackLeavesTheHoursAhead",
            MaxDeviation(2),
            kFoucault48,
            Join({{CaughtUp(0)}, Hours(0, 12, kFoucault48 * 1.06), Hours(2, 13, kFoucault48)}),
            {"alarm deviation: rate as measured 11.8484 deg/h over the 24 hours to 2026-12-16 "
             "12:00, 6.0 % above Foucault's 11.1777 deg/h, more than 2 %",
             "resumed deviation: rate as measured 11.3454 deg/h over the 24 hours to 2026-12-16 "
             "11:00, 1.5 % above Foucault's 11.1777 deg/h, within 2 %"}},
        AlarmCase{"DeviationNeedsFoucaultsRate",
                  MaxDeviation(2),
                  std::nullopt,
                  Join({{CaughtUp(0)}, Hours(0, 24, 30)}),
                  {}},
        AlarmCase{"DriveOffForItsTimeAndBack",
                  MaxDriveOff(30),
                  {},
                  {CaughtUp(0), Drive(10, 10.25), Drive(10, 10.5), Drive(10, 10.75),
                   Drive(-1, 11), Drive(-1, 11.5)},
                  {"alarm drive: drive off since 2026-12-16 10:00, for 30.0 minutes, more than "
                   "30 minutes",
                   "resumed drive: drive pulses again at 2026-12-16 11:00, after 60.0 minutes off"}},
        // A pause cuts the outage, by the report's rule; lines still without pulses after it
        // keep the alarm on until the drive is seen.
        AlarmCase{"DriveStaysOffAcrossAPause",
                  MaxDriveOff(20),
                  {},
                  {CaughtUp(0), Drive(1, 1.5), Drive(3, 3.1), Drive(-1, 3.2)},
                  {"alarm drive: drive off since 2026-12-16 01:00, for 30.0 minutes, more than "
                   "20 minutes",
                   "resumed drive: drive pulses again at 2026-12-16 03:12, after 2.2 hours off"}},
        // Of the catch-up only an outage going on is told.
        AlarmCase{"DriveOffAtTheCatchUpIsAnnouncedThere",
                  MaxDriveOff(10),
                  {},
                  {Drive(0, 1), Drive(-1, 2), Drive(5, 6), CaughtUp(0)},
                  {"alarm drive: drive off since 2026-12-16 05:00, for 60.0 minutes, more than "
                   "10 minutes"}},
        AlarmCase{"DriveNeedsItsOption", {}, {}, {CaughtUp(0), Drive(0, 10)}, {}},
        // The output alarm needs no option; it ends once every output that failed is
        // written again, and an output written as always says nothing.
        AlarmCase{"OutputEndsWhenEveryFailedOutputIsWrittenAgain",
                  {},
                  {},
                  {CaughtUp(0), Written(0), Failed(0), Failed(1), Failed(0), Written(0),
                   Written(1), Written(1), Failed(1)},
                  {"alarm output: r.csv cannot be written (no space left on device)",
                   "resumed output: r.json written again",
                   "alarm output: r.json cannot be written (no space left on device)"}},
        // Before the catch-up only what is still on counts: an output that cannot be made
        // at the start is announced there.
        AlarmCase{"OutputFailedBeforeTheCatchUpIsAnnouncedThere",
                  {},
                  {},
                  {Failed(0), Failed(1), Written(1), CaughtUp(0)},
                  {"alarm output: r.csv cannot be written (no space left on device)"}},
        AlarmCase{"OutputWrittenAgainBeforeTheCatchUpIsNeverAnnounced",
                  {},
                  {},
                  {Failed(0), Written(0), CaughtUp(0)},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the deviation alarm on logs of a known truth ----

struct TruthDeviationCase {
  const char* name;
  double factor;  // of Foucault's rate at 48° N, the rate written
  double maxDeviation;
  bool raised;
};

void PrintTo(const TruthDeviationCase& c, std::ostream* out) {
  *out << c.name;
}

class DeviationOnTruth : public ::testing::TestWithParam<TruthDeviationCase> {};

TEST_P(DeviationOnTruth, RaisedOnlyBeyondTheLimit) {
  const TruthDeviationCase& c = GetParam();
  testing::TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(
      dir, fmt::format("--hours 30 --rate {} --noise 1 --seed 12", kFoucault48 * c.factor), logs);
  ReportSettings settings;
  settings.latitude = 48;
  const StationReport report = AnalyseLogs(logs, settings);
  ASSERT_GE(report.rows.size(), 30u);
  AlarmSettings alarm;
  alarm.maxDeviationPercent = c.maxDeviation;
  Alarms alarms(alarm, FoucaultRate(48));
  for (const IntervalRow& row : report.rows) alarms.IntervalClosed(row);
  alarms.CaughtUp(At(0), {});
  const std::optional<DayFigure> day = alarms.DayRate();
  ASSERT_TRUE(day.has_value());
  std::printf("[ %s ] rate of the day %.4f deg/h, %+.2f %% off\n", c.name, day->rate,
              (std::fabs(day->rate) / kFoucault48 - 1) * 100);
  EXPECT_EQ(alarms.IsOn(AlarmKind::kDeviation), c.raised);
  EXPECT_EQ(alarms.TakeEvents().size(), c.raised ? 1u : 0u);
}

// The same 3 % is raised at a limit of 2 and not at 5, so the limit decides; the slow case checks
// the other side, and the true one that noise alone does not reach 1 %.
INSTANTIATE_TEST_SUITE_P(Alarms, DeviationOnTruth,
                         ::testing::Values(TruthDeviationCase{"FastBy3Over2", 1.03, 2, true},
                                           TruthDeviationCase{"FastBy3Within5", 1.03, 5, false},
                                           TruthDeviationCase{"SlowBy3Over2", 0.97, 2, true},
                                           TruthDeviationCase{"TrueWithin1", 1.0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pendulum that keeps Foucault's law exactly, whose ellipse adds 3 % by itself. Where the
// ellipse's share is known (the length given), the alarm judges the rate without it and says
// so; where it cannot be known (no length, and a steady ellipse that no fit can tell from the
// rate), it judges the rate as measured and says that.
struct ShareCase {
  const char* name;
  std::optional<double> length;
  bool raised, corrected;
  const char* says;
};

void PrintTo(const ShareCase& c, std::ostream* out) {
  *out << c.name;
}

class DeviationWithAnEllipse : public ::testing::TestWithParam<ShareCase> {};

TEST_P(DeviationWithAnEllipse, JudgesTheRateItCanKnow) {
  const ShareCase& c = GetParam();
  constexpr double kAmplitude = 95, kShare = 0.03;
  const double k = TheorySlope(10);
  const double shortAxis = kShare * kFoucault48 / (k * kAmplitude);
  testing::TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir,
                         fmt::format("--hours 30 --rate {} --noise 1 --seed 12 --airy {} "
                                     "--amplitude {}:0:1 --short-axis {}:0:1 --axis-noise 0.5",
                                     kFoucault48, k, kAmplitude, shortAxis),
                         logs);
  ReportSettings settings;
  settings.latitude = 48;
  settings.lengthMetres = c.length;
  const StationReport report = AnalyseLogs(logs, settings);
  AlarmSettings alarm;
  alarm.maxDeviationPercent = 2;
  Alarms alarms(alarm, FoucaultRate(48));
  const bool shareKnown = ShareKnown(report.figures.ellipse);
  for (const IntervalRow& row : ClosedRows(report)) alarms.IntervalClosed(row, shareKnown);
  alarms.CaughtUp(At(0), {});
  const std::optional<DayFigure> day = alarms.DayRate();
  ASSERT_TRUE(day.has_value());
  std::printf("[ %s ] rate of the day %.4f deg/h, %+.2f %% off, corrected %d\n", c.name,
              day->rate, (std::fabs(day->rate) / kFoucault48 - 1) * 100, day->corrected);
  EXPECT_EQ(day->corrected, c.corrected);
  EXPECT_EQ(alarms.IsOn(AlarmKind::kDeviation), c.raised);
  const std::vector<AlarmEvent> events = alarms.TakeEvents();
  ASSERT_EQ(events.size(), c.raised ? 1u : 0u);
  if (c.raised) {
    EXPECT_TRUE(AlarmMessage(events[0], StationZone()).starts_with(c.says))
        << AlarmMessage(events[0], StationZone());
  }
  // Judged within the limit, the day says which rate it is all the same.
  const AlarmFinding quiet{.end = 0, .value = 11.2, .expected = kFoucault48,
                           .corrected = day->corrected, .limit = 2};
  const std::string which = c.corrected ? "rate without the ellipse's share " : "rate as measured ";
  EXPECT_TRUE(AlarmMessage({AlarmKind::kDeviation, false, quiet}, StationZone())
                  .starts_with("resumed deviation: " + which));
}

INSTANTIATE_TEST_SUITE_P(
    Alarms, DeviationWithAnEllipse,
    ::testing::Values(ShareCase{"ShareKnownFromTheLength", 10.0, false, true, ""},
                      ShareCase{"ShareUnknown", std::nullopt, true, false,
                                "alarm deviation: rate as measured "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo::report
