#pragma once
// The station report's analysis: the logs go through the window's reader (ReadLog, so the
// line count is the window's), this its sink, and every data line, one at a time, into the
// figures of StationReport.h. Nothing is kept per line: memory grows with the intervals and
// pauses of the recording, never with its lines.
//
//   log file --ReadLog--> line values + stamp --> early sample: pause threshold
//   (PauseThreshold.h) --> stretches: unwrapped angle, ends read over whole degrees of
//   turning (Stretches.h); drive outages (DriveOutages.h); interval rows: rate by line
//   fit, direction, spreads (IntervalRows.h) --> headline figures: mean rate and its
//   interval, Foucault's law, azimuth and ellipse fit (HeadlineFigures.h)
//
// The stamp and the fields are read by the reader in the settings' stamp format, as the
// line's layout says (LineLayout.h: another form's own layout, the byte-order mark).
//
// A log that cannot be read: ReadLog throws IoError naming it; the lines read before the
// failure keep their effect and the next log can be read (the command reports the error,
// goes on with the next log and ends with status 1, as the replay command does).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DriveOutages.h"
#include "FitBlocks.h"
#include "Foucault.h"  // FoucaultRate, for the analysis's users
#include "IntervalRows.h"
#include "IoError.h"
#include "LogReader.h"
#include "LogState.h"
#include "PauseThreshold.h"
#include "StampFormat.h"
#include "StationReport.h"
#include "Stretches.h"
#include "TrueTimes.h"

namespace trevolo::report {

struct ReportSettings {
  std::optional<double> latitude;  // degrees, north positive
  int intervalMinutes = 60;
  std::optional<std::string>
      timeFormat;                      // strptime-like (StampFormat.h); the station's own if empty
  std::optional<double> lengthMetres;  // the pendulum's, for the theory of its ellipse
  // The zone the stamps are the local time of; none: the environment's (StationZone.h).
  std::optional<StationZone> zone;
  double lengthErrorMetres = 0;  // the length's own error, one sigma (0: taken as exact)
};

class StationAnalysis : private LineSink {
 public:
  explicit StationAnalysis(const ReportSettings& settings);

  // Reads one log on from where the last one ended (a log ending at midnight and the next
  // starting is one stretch). Throws IoError as said above.
  void ReadLog(const std::string& fileName);

  // The figures of everything read so far. The analysis can go on reading afterwards.
  StationReport Result() const;
  // The same at the end of the reading: the interval rows move into the report, which a
  // copy would hold twice. Nothing can be read after it.
  StationReport Finish();
  // The data lines read so far, cheaply (for a progress line).
  int64_t Lines() const { return fig_.lines; }
  // The stamp of the last data line that reached the figures, and the first line of the
  // run without drive pulses it ends (DriveOutages::OffSince), cheaply, for the drive alarm.
  // None while the early lines wait for the pause threshold.
  std::optional<Millis> LastStamp() const { return fig_.last; }
  std::optional<Millis> DriveOffSince() const { return outages_.OffSince(); }
  // The zone the stamps are read in.
  const StationZone& Zone() const { return zone_; }
  // Ends the log being read before its next data line (the reader's ForceEnd).
  void EndBeforeNextLine() { log_.reader.ForceEnd = true; }

  // For a command that follows a growing log; none is needed for a plain reading.
  // After a data line that closed one interval or more (its row was left for a later one).
  std::function<void()> onIntervalClosed;
  // Every few thousand data lines, and at every tick while a line goes on for long.
  std::function<void()> onTick;
  // Asked at the end of a log and when a read of a pipe would wait (a follower); none: a
  // log ends at its end and the reader waits for a pipe itself.
  ReaderQuestions* questions = nullptr;
  // Asked while a line goes on for long or a pipe is waited for: true ends the log there.
  std::function<bool()> stopRequested;
  // The logs read ahead on other threads (LogReadAhead.h), in Format(); none: each read
  // when its turn comes.
  LogReadAhead* readAhead = nullptr;
  const StampFormat& Format() const { return format_; }

 private:
  // ---- LineSink: the line values are complete here ----
  void Line(const DataLine& line) override;
  bool Waiting() override {
    if (onTick) onTick();
    return !log_.reader.ForceEnd && !(stopRequested && stopRequested());
  }
  void Take(Millis t, const LineValues& v);
  void FixPauseThreshold();
  void HandleLine(Millis t, const LineValues& v);

  ReportSettings settings_;
  StampFormat format_;
  StationZone zone_;
  TrueTimes trueTimes_;
  Millis intervalMs_;
  LogState log_;  // the reader's: its flags and the line values
  std::vector<std::string> logs_;

  Figures fig_;
  // The early lines waiting for the pause threshold, and the threshold.
  EarlySample early_;
  bool thresholdFixed_ = false;
  PauseThreshold threshold_;
  Stretches stretches_;
  DriveOutages outages_;
  IntervalRows rows_;
  FitBlocks blocks_;        // the ellipse fit's own resolution, whatever the rows'
  bool rowClosed_ = false;  // since the last data line was handed on
};

// All logs in order. An unreadable log is skipped after its readable lines: its error goes
// to `errors` when given, else it is thrown.
StationReport AnalyseLogs(const std::vector<std::string>& logs, const ReportSettings& settings,
                          std::vector<IoError>* errors = nullptr);

}  // namespace trevolo::report
