/*
 * Turns text fields into numbers by checking each character itself, so a text that breaks the
 * grammar gives 0 and never a partly read value. Integers are built digit by digit in an unsigned
 * value and given their sign last; reals are only checked here, then handed to the C library for
 * rounding. The comma functions cut one field off the front on each call, so a line's fields are
 * read strictly from left to right.
 */
#include "Conversions.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace trevolo {
namespace {

// Letters past F get values up to 35 and anything that is no digit gets 99; the caller's test
// against the base turns both away, so G fails in base 16.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Only `text` is folded, so `word` must be given in lower case.
bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// strtold under the user's locale would take "," as the point; ours is always ".".
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

int64_t Fi64Val(std::string_view text, bool* ok) {
  if (ok) *ok = false;
  if (text.size() > kMaxNumberText) return 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < text.size()) {
    const char c = text[i];
    if (c == '$' || c == 'x' || c == 'X') {
      base = 16;
      ++i;
    } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    } else if (c == '%') {
      base = 2;
      ++i;
    } else if (c == '&') {
      base = 8;
      ++i;
    }
  }
  // Turns away an empty text, a lone sign and a bare prefix such as $, which the digit loops below
  // would let through as an accepted 0.
  if (i >= text.size()) return 0;

  // Decimal values are limited to the int64 range (the negative bound included);
  // prefixed ones may fill all 64 bits.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t value = 0;
  if (base == 10) {
    // Every field of every log line passes here. Up to 18 significant digits cannot
    // overflow, so the common case needs no overflow test at all.
    while (i + 1 < text.size() && text[i] == '0') ++i;
    // Leading zeros are gone by now, except a last one, so a long zero-padded field still counts
    // as short.
    const bool mayOverflow = text.size() - i > 18;
    for (; i < text.size(); ++i) {
      const unsigned d = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (d > 9) return 0;
      if (!mayOverflow) {
        value = value * 10 + d;
      } else if (__builtin_mul_overflow(value, uint64_t{10}, &value) ||
                 __builtin_add_overflow(value, uint64_t{d}, &value) || value > limit) {
        return 0;
      }
    }
  } else {
    for (; i < text.size(); ++i) {
      const unsigned d = static_cast<unsigned>(DigitValue(text[i]));
      if (d >= base) return 0;
      if (__builtin_mul_overflow(value, uint64_t{base}, &value) ||
          __builtin_add_overflow(value, uint64_t{d}, &value)) {
        return 0;
      }
    }
  }
  // Unsigned negation is defined for every value: 2^63 maps to itself, which the cast reads as the
  // lowest int64, and -$1 becomes 64 one bits, read as -1.
  if (negative) value = uint64_t{0} - value;
  if (ok) *ok = true;
  return static_cast<int64_t>(value);
}

int32_t FiVal(std::string_view text) { return LowWord32(Fi64Val(text)); }

double FrVal(std::string_view text, bool* ok) {
  if (ok) *ok = false;
  if (text.size() > kMaxNumberText) return 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The library later gets the text from the sign on, so -0 keeps its sign; `negative` itself
  // serves only infinity.
  const std::size_t signAt = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::string_view rest = text.substr(i);
  if (rest.empty()) return 0;
  const char first = rest[0];
  const bool startsNumber =
      (first >= '0' && first <= '9') || first == '.' || first == 'e' || first == 'E';
  if (!startsNumber) {
    double value;
    if (EqualsIgnoringCase(rest, "inf")) {
      value = negative ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
    } else if (EqualsIgnoringCase(rest, "nan")) {
      value = std::numeric_limits<double>::quiet_NaN();
    } else {
      return 0;
    }
    if (ok) *ok = true;
    return value;
  }

  // digits [ "." digits ] [ ("e"|"E") [sign] digits ], with at least one mantissa digit.
  std::size_t j = 0;
  std::size_t mantissaDigits = 0;
  while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') ++j, ++mantissaDigits;
  if (j < rest.size() && rest[j] == '.') {
    ++j;
    while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') ++j, ++mantissaDigits;
  }
  // Catches a lone point and e5, which passed the test of the first character; 5. and .5 both go
  // on.
  if (mantissaDigits == 0) return 0;
  if (j < rest.size() && (rest[j] == 'e' || rest[j] == 'E')) {
    ++j;
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') ++j, ++expDigits;
    if (expDigits == 0) return 0;
  }
  // strtold would accept hexadecimal and stop quietly at a stray character; here 0x10 ends the
  // scan at the x, so it gives 0.
  if (j != rest.size()) return 0;

  // The text is now known to be a plain decimal number; let the C library round it to
  // extended precision (it handles the long-mantissa and huge-exponent cases exactly).
  const std::string number(text.substr(signAt));
  const long double extended = strtold_l(number.c_str(), nullptr, CLocale());
  if (ok) *ok = true;
  // A value past the range of double, such as 1e400, comes out as infinity and still counts as
  // accepted.
  return static_cast<double>(extended);
}

int64_t Int64UntilCommaCareful(std::string_view& InpStr) {
  const std::size_t comma = InpStr.find(',');
  const std::string_view field = InpStr.substr(0, comma);
  InpStr.remove_prefix(comma == std::string_view::npos ? InpStr.size() : comma + 1);
  return Fi64Val(field);
}

int64_t Int64UntilComma(std::string& InpStr) {
  std::string_view view(InpStr);
  const int64_t value = Int64UntilComma(view);
  // The view points into the string, so the string may change only after parsing. What the view
  // lost is the length to erase: 12,34 shrinks from 5 to 2, so 3 characters go.
  InpStr.erase(0, InpStr.size() - view.size());
  return value;
}

}  // namespace trevolo
