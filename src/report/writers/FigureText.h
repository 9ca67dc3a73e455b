#pragma once
// How every writer spells a figure: the number with its digits, its unit, and its 95 %
// interval where it has one; "n/a" for a figure that is not known. The summary, the page
// and the metrics all write their figures through it, so the same figure reads the same.
#include <optional>
#include <string>
#include <string_view>

#include "StationReport.h"

namespace trevolo::report {

struct FigureForm {
  int digits = -1;          // -1: the shortest text that reads back as the same double
  char presentation = 'f';  // 'f' fixed digits, 'g' significant digits
  bool sign = false;        // "+" before a figure above 0
  std::string_view unit{};  // right after the figure: " deg/h", " %", "°"
  // Before the interval's ends, inside its parentheses: "95 %: " or "95 % interval ".
  std::string_view interval = "95 %: ";
  bool unitAfterInterval = false;  // the unit again after its high end: "(95 %: 1.00 to 2.00 %)"
  // "(95 % interval n/a)" after a known estimate whose interval could not be had.
  bool sayNoInterval = false;
};

// A figure that is a number (neither missing nor NaN nor infinite).
bool Known(const std::optional<double>& v);

// The number alone, as the form says.
std::string Number(double v, const FigureForm& form);

// The interval as it follows a figure: " (95 %: low to high)".
std::string IntervalText(const Interval& ci, const FigureForm& form);

// The figure with its unit, or "n/a"; followed by its interval where that has known ends
// (an estimate's own, or the one given).
std::string FigureText(const std::optional<double>& value, const FigureForm& form,
                       const std::optional<Interval>& ci = std::nullopt);
std::string FigureText(const std::optional<Estimate>& estimate, const FigureForm& form);

// The common case: `digits` decimals and the unit, or "n/a".
inline std::string FixedText(const std::optional<double>& value, int digits,
                             std::string_view unit = {}) {
  return FigureText(value, {.digits = digits, .unit = unit});
}

}  // namespace trevolo::report
