#pragma once
// The alarms of a followed station: when each begins and when it ends, and the figures it
// was judged on. Plain logic, no I/O and no clock of its own: the follower says what it read
// and what time it is, and takes the events to announce (their words in AlarmText.h: a line
// on standard error, the alarm command).
//
//   data line read (machine time) --+
//   interval closed (its row) ------+--> Alarms --> events: begins / resumed, one line each
//   drive looked at (its stamps) ---+        \--> Deadline(): when silence would begin
//   caught up (machine time, age) --+
//   tick (machine time) ------------+
//
// Until the reading has caught up with the log, nothing is announced: a restarted service
// reads weeks of old lines, and their alarms are history. At the catch-up each alarm is
// compared with what was told of it: one on that was not told is announced as it begins, in
// the words of its newest judgment; one told (by an earlier run, whose state the follower
// restores) that is no longer on is announced as it ends; those that came and went in
// between never are. So an alarm is told once across restarts, and so is its end.
//
// What was told is the alarm's state for everyone outside (IsOn: the state file, the
// metrics): from the start of the run it is what the earlier run told, so an alarm still on
// reads on while the logs are caught up with, and from the catch-up on it is the judgment.
//
// silence    no data line for --silence minutes by the machine's clock. It counts from the
//            last data line read, or at the catch-up from the log's age (the time since it
//            was last written), so a station dead for two days is announced at start.
// amplitude  a closed interval's mean amplitude (field 9) below --min-amplitude; it ends
//            with the first closed interval at or above it.
// deviation  the rate of the last 24 hours of the station's clock (DayRate.h) off Foucault's
//            by more than --max-deviation percent. It is judged only once that rate is
//            known; while it is not, the alarm stays as it was.
// drive      the drive off (the report's outage rule, DriveOutages.h: lines of one stretch
//            without drive pulses) for --max-drive-off minutes of the station's clock; it
//            ends with the first line with drive pulses. An outage cut by a pause goes on
//            after it while the lines still have no pulses, so the alarm stays on then.
// output     an output of the run could not be written (the follower says which, and when
//            it is written again). It needs no option: it begins with the first output that
//            fails and ends once every output that failed has been written again. What an
//            output is, is the follower's business: here it is a name and a reason.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DayRate.h"
#include "StationReport.h"

namespace trevolo::report {

// The options of the alarms, as given; an alarm whose option is absent is never raised.
struct AlarmSettings {
  std::optional<double> silenceMinutes;
  std::optional<double> minAmplitudeMm;
  std::optional<double> maxDeviationPercent;  // needs the latitude
  std::optional<double> maxDriveOffMinutes;

  bool Any() const {
    return silenceMinutes || minAmplitudeMm || maxDeviationPercent || maxDriveOffMinutes;
  }
};

enum class AlarmKind { kSilence, kAmplitude, kDeviation, kDrive, kOutput };
inline constexpr int kAlarmKinds = 5;
inline constexpr AlarmKind kAlarmKindList[kAlarmKinds] = {
    AlarmKind::kSilence, AlarmKind::kAmplitude, AlarmKind::kDeviation, AlarmKind::kDrive,
    AlarmKind::kOutput};

// "silence", "amplitude", "deviation", "drive", "output": the alarm's name in messages and
// in TREVOLO_ALARM.
const char* AlarmName(AlarmKind kind);
// The alarm of that name; none for a word that names no alarm (one of a newer version).
std::optional<AlarmKind> AlarmNamed(std::string_view name);

using AlarmClock = std::chrono::steady_clock;

// What an alarm was judged on, as it began or ended.
struct AlarmFinding {
  AlarmClock::duration silence{};  // silence: since the last data line
  Millis start = 0, end = 0;       // amplitude: the interval; deviation: the day's end;
                                   // drive: the outage's first line, the last line looked at
  double value = 0;                // the interval's mean amplitude, or the day's rate (size)
  double deviationPercent = 0;     // deviation: of the day's rate from Foucault's
  double expected = 0;             // deviation: Foucault's rate
  bool corrected = false;          // deviation: the day's rate without the ellipse's share
  double limit = 0;                // the option's limit (drive: minutes)
  std::string output{}, reason{};  // output: the output (as messages name it), why it failed
};

struct AlarmEvent {
  AlarmKind kind = AlarmKind::kSilence;
  bool begins = true;  // false: the alarm ended (announced as "resumed")
  AlarmFinding finding;

  // What TREVOLO_ALARM holds: the alarm's name when it begins, "resumed" when it ends.
  const char* AlarmVariable() const { return begins ? AlarmName(kind) : "resumed"; }
  // What TREVOLO_RESUMED holds: the name of the alarm that ended; empty when one begins.
  const char* ResumedVariable() const { return begins ? "" : AlarmName(kind); }
};

// An alarm an earlier run told as begun and not as ended, and when it began.
struct ToldAlarm {
  AlarmKind kind = AlarmKind::kSilence;
  AlarmClock::time_point began{};
};

class Alarms {
 public:
  using Clock = AlarmClock;

  // `expectedDegPerHour`: Foucault's rate at the station (FoucaultRate of --latitude); the
  // deviation alarm needs it. `told`: the alarms an earlier run left on (its state).
  Alarms(const AlarmSettings& settings, std::optional<double> expectedDegPerHour,
         const std::vector<ToldAlarm>& told = {});

  // A data line was read at `now`.
  void DataLine(Clock::time_point now);
  // An interval closed; rows come in the order the station wrote them. `shareKnown`: the
  // ellipse's share is known with confidence (ShareKnown, EllipseFit.h) as the report stood
  // when the row closed; the deviation alarm then judges the rate without it.
  void IntervalClosed(const IntervalRow& row, bool shareKnown = false);
  // The drive as the lines read so far show it: the first line of the outage going on (none
  // where the last line had drive pulses), and the last line's stamp.
  void DriveLooked(std::optional<Millis> offSince, Millis last);
  // The reading reached the log's end for the first time, at `now`; the last data line was
  // written `sinceLastData` ago (by the log's modification time; zero or less when it was
  // just written, or when that time is not known). Later calls change nothing.
  //
  // A told alarm this run has not judged by then (no interval with an amplitude, not yet a
  // day's rate) stays on, as the deviation stays as it was; one no longer asked for is
  // forgotten without a word, as its option is gone.
  void CaughtUp(Clock::time_point now, Clock::duration sinceLastData);
  // Time passed: raises the silence alarm once its time has come.
  void Tick(Clock::time_point now);
  // `output` could not be written, for `reason`; or it was written (again).
  void OutputFailed(const std::string& output, const std::string& reason);
  void OutputWritten(const std::string& output);

  // The events since the last call, oldest first.
  std::vector<AlarmEvent> TakeEvents();
  // When the silence alarm begins unless a data line comes first: none without --silence,
  // before the catch-up, or while it is on.
  std::optional<Clock::time_point> Deadline() const;
  // Whether the alarm is on as told: before the catch-up, as the earlier run left it.
  bool IsOn(AlarmKind kind) const { return told_[static_cast<int>(kind)]; }
  // Whether the alarm is watched at all: its option was given (output: always).
  bool Watches(AlarmKind kind) const;

  // The rate of the last 24 hours (signed as the log's angle runs), when intervals with a
  // rate cover enough of them; as the deviation alarm judges it.
  std::optional<DayFigure> DayRate() const { return day_.Rate(); }

 private:
  void Set(AlarmKind kind, bool on, const AlarmFinding& finding);
  // Deadline() without regard to the catch-up.
  std::optional<Clock::time_point> SilenceDue() const;
  // The words of an end that only the catch-up saw: the alarm was told by an earlier run.
  AlarmFinding EndSeenAtCatchUp(AlarmKind kind, Clock::time_point now,
                                Clock::duration sinceLastData) const;
  void JudgeAmplitude(const IntervalRow& row);
  void JudgeDeviation(const IntervalRow& row, bool shareKnown);

  AlarmSettings settings_;
  std::optional<double> expected_;
  bool caughtUp_ = false;
  bool on_[kAlarmKinds] = {};                      // as judged by this run
  bool judged_[kAlarmKinds] = {};                  // this run judged the alarm at least once
  bool told_[kAlarmKinds] = {};                    // as announced, by this run or the earlier one
  Clock::time_point toldBegan_[kAlarmKinds] = {};  // of the alarms the earlier run told
  AlarmFinding finding_[kAlarmKinds];  // the newest judgment of each alarm, for the catch-up
  std::optional<Clock::time_point> lastData_;
  report::DayRate day_;                       // the intervals with a rate of the last 24 hours
  std::vector<AlarmFinding> failingOutputs_;  // the outputs not written since they failed
  std::vector<AlarmEvent> events_;
};

}  // namespace trevolo::report
