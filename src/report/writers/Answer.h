#pragma once
// The operator's question in one sentence: does the plane turn as Foucault's law gives, by
// how much, and how sure is that? The summary and the page open with it. What it says
// follows the rate's 95 % interval: a rate whose interval holds 0 did not turn measurably,
// and a deviation whose interval holds 0 is within the uncertainty, not a finding.
#include <string>
#include <string_view>

#include "FigureText.h"
#include "Foucault.h"
#include "StationReport.h"

namespace trevolo::report {

// The units an answer is written in: the summary keeps to ASCII, the page does not.
struct AnswerUnits {
  std::string_view degree;  // after an angle: "°" or " deg"
  std::string_view rate;    // after a rate: " °/h" or " deg/h"
};

// One sentence, with its full stop, that answers the question in words, e.g. "The plane
// turned 0.98 % slower than Foucault's law gives at 48.00° (95 %: 0.96 to 1.00 %), over
// 165.5 hours in 2 stretches; the drive was off for 2.0 hours."
std::string AnswerSentence(const Figures& f, const AnswerUnits& units);

// The deviation from Foucault's law in the form given, with its interval and whether that
// holds 0; "n/a", and why where the record is too short for a rate.
std::string DeviationText(const Figures& f, const FigureForm& form);

}  // namespace trevolo::report
