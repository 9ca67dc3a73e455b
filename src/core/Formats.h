#pragma once
// Number-to-text formats shown by the program. The decimal point is always "." whatever
// the user's locale: {fmt} never looks at it.
#include <cstdint>
#include <string>

namespace trevolo {

// Like "%<width>d": decimal, right-aligned in at least `width` characters.
std::string FormatInt(int64_t value, int width);

// Like "%<width>.<decimals>f": fixed point, right-aligned in at least `width` characters.
// A width is a minimum; a longer text is returned whole. Infinities and not-a-number
// give "Inf", "-Inf" and "Nan", right-aligned in the same width.
std::string FormatFixed(double value, int width, int decimals);

}  // namespace trevolo
