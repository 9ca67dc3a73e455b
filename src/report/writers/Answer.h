#pragma once
// The operator's question in one sentence: does the plane turn as Foucault's law gives, by
// how much, and how sure is that? The summary and the page open with it. What it says
// follows the rate's 95 % interval: a rate whose interval holds 0 did not turn measurably,
// and a deviation whose interval holds 0 is within the uncertainty, not a finding.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "StationReport.h"

namespace trevolo::report {

// Less time in stretches than this gives no rate worth judging: the ends of a stretch are
// read over ten minutes each, and two lines 1.4 s apart gave an interval of ±2057 °/h.
inline constexpr double kLeastRateHours = 1.0;

// The deviation's 95 % interval in percent (low <= high), from the rate's; none without a
// rate interval, an expected rate above 0, or where the rate's interval holds 0.
std::optional<std::pair<double, double>> DeviationInterval(const Figures& f);

// The rate's 95 % interval holds 0: the plane may not have turned at all.
bool RateHoldsZero(const Figures& f);

// The deviation's 95 % interval holds 0.
bool DeviationWithinUncertainty(const Figures& f);

// The total hours of the drive outages.
double DriveOffHours(const Figures& f);

// The units an answer is written in: the summary keeps to ASCII, the page does not.
struct AnswerUnits {
  std::string_view degree;  // after an angle: "°" or " deg"
  std::string_view rate;    // after a rate: " °/h" or " deg/h"
};

// One sentence, with its full stop, that answers the question in words, e.g. "The plane
// turned 0.98 % slower than Foucault's law gives at 48.00° (95 %: 0.96 to 1.00 %), over
// 165.5 hours in 2 stretches; the drive was off for 2.0 hours."
std::string AnswerSentence(const Figures& f, const AnswerUnits& units);

}  // namespace trevolo::report
