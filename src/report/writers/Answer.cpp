/*
 * Puts the record's figures into one sentence, or the deviation alone into a short text.
 * AnswerSentence first settles whether there is a rate, then whether it can be told from zero,
 * then whether there is a latitude to compare it with, and only then words a verdict. That verdict
 * is on the rate without the ellipse's share where the needed figures are known and the law gives
 * a turning, otherwise on the rate as measured. The helpers read several optionals untested and
 * depend on the checks made before they are called.
 */
#include "Answer.h"

#include <fmt/format.h>

#include <cmath>

#include "FigureText.h"

namespace trevolo::report {

namespace {

// Every pause and every clock set back starts a new stretch.
std::size_t Stretches(const Figures& f) {
  // One more than the breaks, for the stretch the record opens with: two pauses and one clock set
  // back make four. Without a readable stamp there is none.
  return f.first ? f.gaps.size() + f.timeBack.size() + 1 : 0;
}

// Begins with a comma and ends with the full stop, so it has to be the last piece appended to a
// sentence.
std::string Extent(const Figures& f) {
  const std::size_t n = Stretches(f);
  std::string text =
      fmt::format(", over {:.1f} hours in {} stretch{}", f.hours, n, n == 1 ? "" : "es");
  if (!f.driveOff.empty()) {
    text += fmt::format("; the drive was off for {:.1f} hours", TotalHours(f.driveOff));
  }
  return text + ".";
}

std::string RateWithInterval(const Figures& f, const AnswerUnits& u) {
  return FigureText(f.rate, {.digits = 4, .unit = u.rate});
}

// Needs the rate, the expected rate and the latitude to be known; the deviation and its interval
// may be missing, and each gap has its own wording.
std::string Judged(const Figures& f, const AnswerUnits& u) {
  const double expected = *f.expectedDegPerHour;
  const std::string where = fmt::format("{:.2f}{}", *f.latitudeDeg, u.degree);
  // At the equator the law gives 0, and a deviation in percent of that has no meaning, so no
  // comparison is worded.
  if (!(expected > 0)) {
    return fmt::format("The plane turned at {}, where Foucault's law gives no turning at {}",
                       RateWithInterval(f, u), where);
  }
  if (!Known(f.deviationPercent)) {
    return fmt::format("The plane turned at {}, where Foucault's law gives {:.4f}{} at {}",
                       RateWithInterval(f, u), expected, u.rate, where);
  }
  const auto interval = DeviationInterval(f);
  if (interval && DeviationWithinUncertainty(f)) {
    return fmt::format(
        "The plane turned at {:.4f}{}, within the uncertainty of Foucault's law at {} "
        "({:.4f}{}; deviation 95 %: {:.2f} to {:.2f} %)",
        f.rate->value, u.rate, where, expected, u.rate, interval->low, interval->high);
  }
  const double deviation = *f.deviationPercent;
  std::string text = fmt::format("The plane turned {:.2f} % {} than Foucault's law gives at {}",
                                 std::fabs(deviation), deviation < 0 ? "slower" : "faster", where);
  if (interval) {
    // Said as a slowness or a speed, so the interval is of that too.
    const Interval said = deviation < 0 ? Interval{-interval->high, -interval->low} : *interval;
    text += IntervalText(said, {.digits = 2, .unit = " %", .unitAfterInterval = true});
  }
  return text;
}

// The ellipse's share known: the verdict is that of the rate without it; the share and the
// rate as measured follow, so that the sentence never judges the ellipse's precession as
// Foucault's.
std::string JudgedCorrected(const Figures& f, const AnswerUnits& u) {
  // Reads the corrected rate, its deviation, the ellipse's mean share and the measured rate
  // without a test; AnswerSentence calls it only once all of them are known.
  const Ellipse& e = f.ellipse;
  const double expected = *f.expectedDegPerHour;
  const std::string where = fmt::format("{:.2f}{}", *f.latitudeDeg, u.degree);
  const std::optional<Interval>& interval = e.correctedDeviationCi95;
  std::string text;
  // An interval that just touches 0, such as -1.20 to 0.00, still counts as within the
  // uncertainty.
  if (interval && interval->low <= 0 && interval->high >= 0) {
    text = fmt::format(
        "Without the ellipse's share the plane turned at {:.4f}{}, within the uncertainty of "
        "Foucault's law at {} ({:.4f}{}; deviation 95 %: {:.2f} to {:.2f} %)",
        e.correctedRate->value, u.rate, where, expected, u.rate, interval->low, interval->high);
  } else {
    const double deviation = *e.correctedDeviationPercent;
    text = fmt::format(
        "Without the ellipse's share the plane turned {:.2f} % {} than Foucault's law gives at {}",
        std::fabs(deviation), deviation < 0 ? "slower" : "faster", where);
    if (interval) {
      // Negating swaps the ends, which keeps low <= high: -5 to -1 % becomes 1 to 5 % slower.
      const Interval said = deviation < 0 ? Interval{-interval->high, -interval->low} : *interval;
      text += IntervalText(said, {.digits = 2, .unit = " %", .unitAfterInterval = true});
    }
  }
  text += fmt::format("; the ellipse added {:+.4f}{}", *e.meanAiryDegPerHour, u.rate);
  if (Known(f.deviationPercent)) {
    text += fmt::format(", and the rate as measured, {:.4f}{}, is {:+.2f} % off", f.rate->value,
                        u.rate, *f.deviationPercent);
  }
  return text;
}

// Both are asked for because JudgedCorrected prints both.
bool ShareKnown(const Figures& f) {
  return f.ellipse.correctedRate && Known(f.ellipse.meanAiryDegPerHour);
}

}  // namespace

std::string DeviationText(const Figures& f, const FigureForm& form) {
  if (!Known(f.deviationPercent)) {
    // The short record is named as the reason only where an expected rate exists; without one a
    // longer record would give no deviation either.
    const bool tooShort = Known(f.expectedDegPerHour) && f.first && f.hours < kLeastRateHours;
    return tooShort ? "n/a (the record is too short for a rate)" : "n/a";
  }
  std::string text = FigureText(f.deviationPercent, form, DeviationInterval(f));
  if (DeviationWithinUncertainty(f)) text += ", within the uncertainty";
  return text;
}

std::string AnswerSentence(const Figures& f, const AnswerUnits& u) {
  if (!f.first) return "The logs hold no data line with a readable time stamp: nothing to answer.";
  // Past this check the rate holds a value, which the branches below read directly.
  if (f.hours < kLeastRateHours || !Known(ValueOf(f.rate))) {
    return fmt::format(
        "The record is too short for a rate: {:.2f} hours in stretches, where at least {:.0f} "
        "is needed.",
        f.hours, kLeastRateHours);
  }
  std::string text;
  // Tested before any comparison, so a rate that cannot be told from zero gets no verdict of
  // slower or faster. The branch reads the rate's interval directly, so RateHoldsZero may be true
  // only where there is one.
  if (RateHoldsZero(f)) {
    text = fmt::format("The plane did not turn measurably ({:.4f}{}; 95 %: {:.4f} to {:.4f})",
                       f.rate->value, u.rate, f.rate->ci95->low, f.rate->ci95->high);
    if (Known(f.expectedDegPerHour) && Known(f.latitudeDeg)) {
      text += fmt::format(", where Foucault's law gives {:.4f}{} at {:.2f}{}",
                          *f.expectedDegPerHour, u.rate, *f.latitudeDeg, u.degree);
    }
  } else if (!Known(f.expectedDegPerHour) || !Known(f.latitudeDeg)) {
    text = fmt::format(
        "The plane turned at {}; no latitude was given (--latitude) to compare "
        "it with Foucault's law",
        RateWithInterval(f, u));
  } else if (*f.expectedDegPerHour > 0 && ShareKnown(f) &&
             Known(f.ellipse.correctedDeviationPercent)) {
    // Returns here because this text already names the ellipse's share; the clause added below
    // would say it twice.
    return JudgedCorrected(f, u) + Extent(f);
  } else {
    text = Judged(f, u);
  }
  // The rate said carries what the ellipse turned by itself: said too, so that no one reads
  // it as Foucault's alone.
  if (!ShareKnown(f)) {
    text += "; the ellipse's share is not taken out";
  } else {
    text += fmt::format("; without the ellipse's share {:.4f}{}", f.ellipse.correctedRate->value,
                        u.rate);
  }
  return text + Extent(f);
}

}  // namespace trevolo::report
