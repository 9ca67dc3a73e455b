#include "Answer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace trevolo::report {

namespace {

bool Known(const std::optional<double>& v) {
  return v && std::isfinite(*v);
}

bool HasInterval(const Figures& f) {
  return Known(f.rateCi95Low) && Known(f.rateCi95High);
}

// Every pause and every clock set back starts a new stretch.
std::size_t Stretches(const Figures& f) {
  return f.first ? f.gaps.size() + f.timeBack.size() + 1 : 0;
}

std::string Extent(const Figures& f) {
  const std::size_t n = Stretches(f);
  std::string text = fmt::format(", over {:.1f} hours in {} stretch{}", f.hours, n, n == 1 ? "" : "es");
  if (!f.driveOff.empty()) {
    text += fmt::format("; the drive was off for {:.1f} hours", DriveOffHours(f));
  }
  return text + ".";
}

std::string RateWithInterval(const Figures& f, const AnswerUnits& u) {
  std::string text = fmt::format("{:.4f}{}", *f.rateDegPerHour, u.rate);
  if (HasInterval(f)) {
    text += fmt::format(" (95 %: {:.4f} to {:.4f})", *f.rateCi95Low, *f.rateCi95High);
  }
  return text;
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
        *f.rateDegPerHour, u.rate, where, expected, u.rate, interval->first, interval->second);
  }
  const double deviation = *f.deviationPercent;
  std::string text = fmt::format("The plane turned {:.2f} % {} than Foucault's law gives at {}",
                                 std::fabs(deviation), deviation < 0 ? "slower" : "faster", where);
  if (interval) {
    // Said as a slowness or a speed, so the interval is of that too.
    const double a = deviation < 0 ? -interval->second : interval->first;
    const double b = deviation < 0 ? -interval->first : interval->second;
    text += fmt::format(" (95 %: {:.2f} to {:.2f} %)", a, b);
  }
  return text;
}

}  // namespace

bool RateHoldsZero(const Figures& f) {
  return HasInterval(f) && *f.rateCi95Low <= 0 && *f.rateCi95High >= 0;
}

std::optional<std::pair<double, double>> DeviationInterval(const Figures& f) {
  if (!HasInterval(f) || RateHoldsZero(f) || !Known(f.expectedDegPerHour)) return std::nullopt;
  const double expected = *f.expectedDegPerHour;
  if (!(expected > 0)) return std::nullopt;
  // Both ends have one sign here, so their sizes bound the size of the rate.
  const double x = (std::fabs(*f.rateCi95Low) - expected) / expected * 100;
  const double y = (std::fabs(*f.rateCi95High) - expected) / expected * 100;
  return std::make_pair(std::min(x, y), std::max(x, y));
}

bool DeviationWithinUncertainty(const Figures& f) {
  const auto interval = DeviationInterval(f);
  return interval && interval->first <= 0 && interval->second >= 0;
}

double DriveOffHours(const Figures& f) {
  double hours = 0;
  for (const DriveOff& d : f.driveOff) hours += static_cast<double>(d.to - d.from) / 3'600'000.0;
  return hours;
}

std::string AnswerSentence(const Figures& f, const AnswerUnits& u) {
  if (!f.first) return "The logs hold no data line with a readable time stamp: nothing to answer.";
  if (f.hours < kLeastRateHours || !Known(f.rateDegPerHour)) {
    return fmt::format(
        "The record is too short for a rate: {:.2f} hours in stretches, where at least {:.0f} "
        "is needed.",
        f.hours, kLeastRateHours);
  }
  std::string text;
  if (RateHoldsZero(f)) {
    text = fmt::format("The plane did not turn measurably ({:.4f}{}; 95 %: {:.4f} to {:.4f})",
                       *f.rateDegPerHour, u.rate, *f.rateCi95Low, *f.rateCi95High);
    if (Known(f.expectedDegPerHour) && Known(f.latitudeDeg)) {
      text += fmt::format(", where Foucault's law gives {:.4f}{} at {:.2f}{}",
                          *f.expectedDegPerHour, u.rate, *f.latitudeDeg, u.degree);
    }
  } else if (!Known(f.expectedDegPerHour) || !Known(f.latitudeDeg)) {
    text = fmt::format("The plane turned at {}; no latitude was given (--latitude) to compare "
                       "it with Foucault's law",
                       RateWithInterval(f, u));
  } else {
    text = Judged(f, u);
  }
  return text + Extent(f);
}

}  // namespace trevolo::report
