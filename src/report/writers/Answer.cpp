#include "Answer.h"

#include <fmt/format.h>

#include <cmath>

#include "FigureText.h"

namespace trevolo::report {

namespace {

// Every pause and every clock set back starts a new stretch.
std::size_t Stretches(const Figures& f) {
  return f.first ? f.gaps.size() + f.timeBack.size() + 1 : 0;
}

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

std::string Judged(const Figures& f, const AnswerUnits& u) {
  const double expected = *f.expectedDegPerHour;
  const std::string where = fmt::format("{:.2f}{}", *f.latitudeDeg, u.degree);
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

}  // namespace

std::string DeviationText(const Figures& f, const FigureForm& form) {
  if (!Known(f.deviationPercent)) {
    const bool tooShort = Known(f.expectedDegPerHour) && f.first && f.hours < kLeastRateHours;
    return tooShort ? "n/a (the record is too short for a rate)" : "n/a";
  }
  std::string text = FigureText(f.deviationPercent, form, DeviationInterval(f));
  if (DeviationWithinUncertainty(f)) text += ", within the uncertainty";
  return text;
}

std::string AnswerSentence(const Figures& f, const AnswerUnits& u) {
  if (!f.first) return "The logs hold no data line with a readable time stamp: nothing to answer.";
  if (f.hours < kLeastRateHours || !Known(ValueOf(f.rate))) {
    return fmt::format(
        "The record is too short for a rate: {:.2f} hours in stretches, where at least {:.0f} "
        "is needed.",
        f.hours, kLeastRateHours);
  }
  std::string text;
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
  } else {
    text = Judged(f, u);
  }
  return text + Extent(f);
}

}  // namespace trevolo::report
