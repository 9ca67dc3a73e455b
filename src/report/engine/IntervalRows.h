#pragma once
// The interval rows as they fill: intervals of --interval minutes aligned to the station's
// local clock (LocalInterval, TrueTimes.h), each
// with the spread of every quantity (Quantities.h) over its lines and its rate and direction,
// those of the longest part ("piece") of one stretch inside it. Only the row being filled
// keeps its sums; a row is closed into what the CSV and the page show of it, and nothing
// more.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "LineFit.h"
#include "LogState.h"
#include "PieceRules.h"
#include "StationReport.h"
#include "StationZone.h"
#include "Stretches.h"

namespace trevolo::report {

class IntervalRows {
 public:
  IntervalRows(Millis intervalMs, StationZone zone)
      : intervalMs_(intervalMs), zone_(std::move(zone)) {}

  // A rate needs ten minutes of one stretch, less `lineSpacingMs` at either side. Set before
  // the first line is taken.
  void SetLineSpacing(Millis lineSpacingMs) { lineSpacingMs_ = lineSpacingMs; }

  // A data line at `t` of the angle `angle` (unwrapped), P (amplitude × short axis), come to
  // the stretches as `step` with P's AreaStep `areaStep` (Stretches.h). True where it closed
  // a row (its row was left for a later one).
  bool Take(Millis t, const LineValues& v, double angle, double p, double areaStep,
            StretchStep step);
  // Ends the piece going on (at the record's end).
  void EndPiece();

  // A closed row as it is kept until the report is made: what its IntervalRow shows but
  // for the figures the ellipse's fit adds, in the smallest exact types (a peak's and the
  // drive pulse width's extremes are the whole bytes the lines hold). Some 190 bytes against
  // the row's 272: ten years of hourly rows and the fit's matrices are made one after the
  // other, never held at once.
  struct ClosedRow {
    Millis start = 0, end = 0;
    int64_t lines = 0;
    Maybe<Millis> meanAt;
    MaybeNumber rate, direction, pMm2;
    std::array<double, kQuantityCount> means{};
    std::array<std::array<double, 2>, kQuantityCount - kByteQuantityCount> wideExtremes{};
    std::array<std::array<uint8_t, 2>, kByteQuantityCount> byteExtremes{};
  };
  using ClosedRows = ChunkedList<ClosedRow>;

  // The rows so far, the one being filled as it stands.
  ClosedRows Result() const;
  // The same, ending the piece and the row going on: the rows leave this (at the record's
  // end, so that they are not held twice).
  ClosedRows TakeResult();
  // The rows as the CSV gives them, made from the closed ones, which go as they are made.
  static IntervalRowList Expand(ClosedRows closed);

 private:
  // A quantity's sum and extremes over the row's lines. A whole byte's sum is a whole
  // number far below 2^53, so its sum in integers is the sum in doubles, bit for bit.
  struct SpreadSum {
    double sum = 0, min = 0, max = 0;
  };
  struct ByteSum {
    int64_t sum = 0;
    uint8_t min = 0, max = 0;
  };
  struct Row {
    int64_t lines = 0;
    Millis bestMs = -1;
    std::optional<double> bestSlope;  // degrees per second
    double bestMeanU = 0;
    double bestMeanP = 0;
    double sumT = 0;  // of the lines' stamps, in ms from the row's start
    std::array<SpreadSum, kQuantityCount - kByteQuantityCount> wide;
    std::array<ByteSum, kByteQuantityCount> bytes;
  };
  // The part of the stretch going on inside the current row.
  struct Piece {
    bool open = false;
    Millis start = 0, end = 0;
    double u0 = 0;
    PieceFits fits;
    double sumP = 0;  // for a mean of P where the fit has no slope
  };

  void Enter(Millis t);
  void CloseRow();
  inline void AddToPiece(Millis t, double angle, double p, double areaStep);

  Millis intervalMs_;
  StationZone zone_;
  Millis lineSpacingMs_ = 0;
  // In the order the station wrote them: after a clock set back, rows of the same start
  // follow each other.
  ClosedRows done_;
  Millis rowStart_ = 0, rowEnd_ = 0;
  bool open_ = false;    // a row is being filled
  Row row_;              // that row
  bool closed_ = false;  // by the line being taken
  Piece piece_;
};

}  // namespace trevolo::report
