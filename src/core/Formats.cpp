/*
 * Pads numbers to a width with {fmt}, picking out not-a-number and infinities before the
 * fixed-point format.
 */
#include "Formats.h"

#include <fmt/format.h>

#include <cmath>

namespace trevolo {

std::string FormatInt(int64_t value, int width) { return fmt::format("{:>{}}", value, width); }

std::string FormatFixed(double value, int width, int decimals) {
  // {fmt} aligns strings left by default, unlike numbers, so these words need the ">".
  if (std::isnan(value)) return fmt::format("{:>{}}", "Nan", width);
  if (std::isinf(value)) return fmt::format("{:>{}}", value < 0 ? "-Inf" : "Inf", width);
  return fmt::format("{:>{}.{}f}", value, width, decimals);
}

}  // namespace trevolo
