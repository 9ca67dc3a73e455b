/*
 * Builds the text of a figure in layers: Number writes the digits, IntervalText the parentheses,
 * and the two FigureText overloads join them, the one for an estimate passing its value and
 * interval to the other.
 */
#include "FigureText.h"

#include <fmt/format.h>

#include <cmath>

namespace trevolo::report {

bool Known(const std::optional<double>& v) {
  return v && std::isfinite(*v);
}

std::string Number(double v, const FigureForm& form) {
  // Negative digits win over the rest of the form: neither the presentation nor the sign is looked
  // at.
  if (form.digits < 0) return fmt::format("{}", v);
  if (form.presentation == 'g') {
    return form.sign ? fmt::format("{:+.{}g}", v, form.digits)
                     : fmt::format("{:.{}g}", v, form.digits);
  }
  return form.sign ? fmt::format("{:+.{}f}", v, form.digits)
                   : fmt::format("{:.{}f}", v, form.digits);
}

std::string IntervalText(const Interval& ci, const FigureForm& form) {
  return fmt::format(" ({}{} to {}{})", form.interval, Number(ci.low, form), Number(ci.high, form),
                     form.unitAfterInterval ? form.unit : std::string_view());
}

namespace {

bool KnownEnds(const std::optional<Interval>& ci) {
  return ci && std::isfinite(ci->low) && std::isfinite(ci->high);
}

}  // namespace

std::string FigureText(const std::optional<double>& value, const FigureForm& form,
                       const std::optional<Interval>& ci) {
  std::string text = Known(value) ? Number(*value, form) + std::string(form.unit) : "n/a";
  // The interval does not depend on the value: known ends are written even after "n/a".
  if (KnownEnds(ci)) text += IntervalText(*ci, form);
  return text;
}

std::string FigureText(const std::optional<Estimate>& estimate, const FigureForm& form) {
  if (!estimate) return "n/a";
  std::string text = FigureText(estimate->value, form, estimate->ci95);
  // Only a known value gets this remark; a plain "n/a" already says enough.
  if (form.sayNoInterval && Known(estimate->value) && !KnownEnds(estimate->ci95)) {
    text += fmt::format(" ({}n/a)", form.interval);
  }
  return text;
}

}  // namespace trevolo::report
