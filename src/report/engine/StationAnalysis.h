#pragma once
// The station report's analysis: the logs go through the window's reader (ReadLog, so the
// line count is the window's), this its sink, and every data line, one at a time, into the
// figures of StationReport.h. Nothing is kept per line: memory grows with the intervals and
// pauses of the recording, never with its lines.
//
//   log file --ReadLog--> line values + stamp --> stretch (unwrapped angle, ends read
//   over whole degrees of turning) --> mean rate and its interval; interval rows (rate by
//   line fit, direction, spreads) --> azimuth fit over the interval rates
//
// A stretch keeps the lines of its first and of its last half hour (a few thousand at
// most) to read its ends from; they go when it ends.
//
// Pauses: more than 60 s between two data lines, or 20 times the median line interval
// when that is longer. The median is that of an early sample: the intervals between the
// first 256 data lines with a readable stamp (intervals of a clock going back left out).
// Those lines wait until it is known (or the recording ends), so one threshold holds for
// the whole recording and no second pass is needed. A sample of fewer than 16 intervals
// tells too little: 60 s then.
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
#include "IoError.h"
#include "LogReader.h"
#include "LogState.h"
#include "Stamp.h"
#include "StationReport.h"

namespace trevolo::report {

struct ReportSettings {
  std::optional<double> latitude;  // degrees, north positive
  int intervalMinutes = 60;
  std::optional<std::string> timeFormat;  // strptime-like (Stamp.h); the station's own if empty
  std::optional<double> lengthMetres;     // the pendulum's, for the theory of its ellipse
};

// Least-squares sums of a line u(t), with t in seconds from a reference moment.
struct LineFit {
  double n = 0, st = 0, su = 0, stt = 0, stu = 0, suu = 0;
  void Add(double t, double u) {
    n += 1;
    st += t;
    su += u;
    stt += t * t;
    stu += t * u;
    suu += u * u;
  }
  std::optional<double> Slope() const;  // per second; none for fewer than two moments
  // The fitted value at `t` and its variance (the residual variance, at least that of
  // rounding to whole degrees).
  double ValueAt(double t) const;
  double VarianceAt(double t) const;
};

class StationAnalysis : private LineSink, private ReaderQuestions {
 public:
  explicit StationAnalysis(const ReportSettings& settings);

  // Reads one log on from where the last one ended (a log ending at midnight and the next
  // starting is one stretch). Throws IoError as said above.
  void ReadLog(const std::string& fileName);

  // The figures of everything read so far. The analysis can go on reading afterwards.
  StationReport Result() const;
  // The data lines read so far, cheaply (for a progress line).
  int64_t Lines() const { return fig_.lines; }
  // Ends the log being read before its next data line (the reader's ForceEnd).
  void EndBeforeNextLine() { log_.reader.ForceEnd = true; }

  // For a command that follows a growing log; none is needed for a plain reading.
  // After a data line that closed one interval or more (its row was left for a later one).
  std::function<void()> onIntervalClosed;
  // Every few thousand data lines, and at every tick while a line goes on for long.
  std::function<void()> onTick;
  // As ReaderQuestions::FileEndReached and InputAwaited; without them a log ends at its end and
  // the reader waits for a pipe itself.
  std::function<AtFileEnd(int fd, int64_t offset)> onFileEnd;
  std::function<InputWait(int fd)> onInputAwaited;
  // Asked while a line goes on for long or a pipe is waited for: true ends the log there.
  std::function<bool()> stopRequested;

 private:
  // ---- LineSink: the line values are complete here ----
  void Line(const DataLine& line) override;
  bool Waiting() override {
    if (onTick) onTick();
    return !log_.reader.ForceEnd && !(stopRequested && stopRequested());
  }
  // ---- ReaderQuestions ----
  AtFileEnd FileEndReached(int fd, int64_t offset) override {
    return onFileEnd ? onFileEnd(fd, offset) : AtFileEnd::End;
  }
  InputWait InputAwaited(int fd) override {
    return onInputAwaited ? onInputAwaited(fd) : InputWait::ByReader;
  }

  struct SpreadSum {
    double sum = 0, min = 0, max = 0;
    void Add(double v, bool first);
    Spread Of(int64_t lines) const { return {sum / static_cast<double>(lines), min, max}; }
  };
  // One interval as it fills. Its rate and direction are those of the longest part of one
  // stretch inside it.
  struct Row {
    Millis start = 0;
    int64_t lines = 0;
    Millis bestMs = -1;
    std::optional<double> bestSlope;  // degrees per second
    double bestMeanU = 0;
    double bestMeanP = 0;
    double sumT = 0;                   // of the lines' stamps, in ms from the row's start
    std::array<SpreadSum, 8> spreads;  // angle, ellipse, a_center, a_rim_1, a_rim_2, t, drive,
                                       // amplitude
  };

  void Take(Millis t, const LineValues& v);
  void FixPauseThreshold();
  void HandleLine(Millis t, const LineValues& v);
  void StartStretch(Millis t, double raw);
  void EndStretch();
  void EndPiece();
  void EnterRow(Millis t);
  Row& CurrentRow() { return rows_[static_cast<std::size_t>(row_)]; }
  StationReport Build() const;

  ReportSettings settings_;
  StampFormat format_;
  Millis intervalMs_;
  LogState log_;  // the reader's: its flags and the line values
  std::vector<std::string> logs_;

  Figures fig_;
  DriveOutages outages_;
  // The stretch going on.
  bool inStretch_ = false;
  Millis stretchStart_ = 0, lastT_ = 0;
  double lastRaw_ = 0, u_ = 0;  // last reading as written, and the unwrapped angle
  double startU_ = 0;           // the unwrapped angle of the stretch's first line
  // (seconds since the stretch began, unwrapped angle) of its first and its last lines.
  static constexpr std::size_t kEndLines = 4096;
  std::vector<std::pair<double, double>> head_;
  std::vector<std::pair<double, double>> endRing_ = std::vector<std::pair<double, double>>(kEndLines);
  int64_t endCount_ = 0;
  bool anyStretch_ = false;
  // The stretches done.
  double turned_ = 0, seconds_ = 0, turnedVariance_ = 0, turnedAbs_ = 0;
  // Amplitude × short axis integrated over the time of the stretch going on and of those
  // done (mm² s), and of the last line.
  double stretchPArea_ = 0, pArea_ = 0, lastP_ = 0;
  // The early lines waiting for the pause threshold, and the threshold.
  static constexpr std::size_t kSampleLines = 256;
  std::vector<std::pair<Millis, LineValues>> early_;
  bool thresholdFixed_ = false;
  Millis pauseMs_ = 60000;
  Millis lineSpacingMs_ = 0;  // the median of the sample, 0 while not known

  // In the order the station wrote them: after a clock set back, rows of the same start
  // follow each other.
  std::vector<Row> rows_;
  Millis rowStart_ = 0;
  std::ptrdiff_t row_ = -1;  // the row being filled
  bool rowClosed_ = false;   // since the last data line was handed on
  // The part of the stretch going on inside the current row.
  struct Piece {
    bool open = false;
    Millis start = 0, end = 0;
    double u0 = 0;
    LineFit fit;
    // P (amplitude × short axis) integrated over the piece, fitted as the angle is: the
    // slope of that fit is P weighted over the piece as the rate weighs the moments of it,
    // which a plain mean is not where the ellipse changes within the interval.
    double sumP = 0, areaP = 0, lastP = 0;
    LineFit fitP;
  } piece_;
};

// The rate Foucault's law expects at a latitude, in degrees per hour (unsigned).
double FoucaultRate(double latitudeDeg);

// All logs in order. An unreadable log is skipped after its readable lines: its error goes
// to `errors` when given, else it is thrown.
StationReport AnalyseLogs(const std::vector<std::string>& logs, const ReportSettings& settings,
                          std::vector<IoError>* errors = nullptr);

}  // namespace trevolo::report
