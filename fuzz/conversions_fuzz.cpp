// The text-to-number helpers over arbitrary text, each against a property that the
// standard library or the helpers themselves can decide independently:
//   - a decimal or prefixed integer text gives what std::from_chars gives for its digits
//     (0 beyond the range), and every other text gives 0;
//   - FiVal is always the low 32 bits of Fi64Val;
//   - a real text of the program's form gives strtod's value to within rounding (the
//     program rounds through extended precision), an integer text within 2^53 gives the
//     integer itself, and every other text gives 0;
//   - Int64UntilComma, in every form, removes exactly the field and one comma and gives
//     Fi64Val of the field.
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Conversions.h"
#include "FuzzFile.h"

namespace {

using trevolo::fuzz::Fail;

bool IsDigitOf(char c, int base) {
  int d;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  else
    return false;
  return d < base;
}

// The integer rule's reading of `text`, worked out with std::from_chars.
struct IntegerReading {
  bool integerText = false;      // sign, prefix and digits as the rule wants them
  std::optional<int64_t> value;  // nothing when the value lies out of range
};

IntegerReading IntegerByFromChars(std::string_view text) {
  IntegerReading r;
  if (text.size() > 255) return r;
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return r;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  const std::string_view rest = text.substr(i);
  if (rest.starts_with("0x") || rest.starts_with("0X"))
    base = 16, i += 2;
  else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X"))
    base = 16, i += 1;
  else if (rest.starts_with("%"))
    base = 2, i += 1;
  else if (rest.starts_with("&"))
    base = 8, i += 1;
  const std::string_view digits = text.substr(i);
  if (digits.empty()) return r;
  for (char c : digits) {
    if (!IsDigitOf(c, base)) return r;
  }
  r.integerText = true;
  if (base == 10) {
    // from_chars takes a minus but no plus.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    const auto res =
        std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (res.ec == std::errc::result_out_of_range) return r;
    if (res.ec != std::errc() || res.ptr != signedDigits.data() + signedDigits.size())
      Fail("from_chars refused digits");
    r.value = value;
    return r;
  }
  uint64_t value = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (res.ec == std::errc::result_out_of_range) return r;
  if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
    Fail("from_chars refused prefixed digits");
  r.value = static_cast<int64_t>(negative ? uint64_t{0} - value : value);
  return r;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != b[i]) return false;
  }
  return true;
}

// Whether `text` is a real text of the program's form: blanks, a sign, then digits with an
// optional point and at least one digit, an optional exponent; or Inf / Nan.
bool IsRealText(std::string_view text) {
  if (text.size() > 255) return false;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view rest = text.substr(i);
  if (EqualsIgnoringCase(rest, "inf") || EqualsIgnoringCase(rest, "nan")) return true;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == text.size();
}

double StrtodInC(const std::string& text) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text.c_str(), nullptr, c);
}

bool WithinOneStep(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b || std::nextafter(a, b) == b;
}

void CheckIntegers(const std::string& text) {
  bool ok = true;
  const int64_t value = trevolo::Fi64Val(text, &ok);
  if (!ok && value != 0) Fail("Fi64Val refused a text but gave", std::to_string(value));
  const IntegerReading expected = IntegerByFromChars(text);
  if (expected.value) {
    if (!ok || value != *expected.value) {
      Fail("Fi64Val differs from from_chars:",
           std::to_string(value) + " vs " + std::to_string(*expected.value));
    }
  } else if (ok || value != 0) {
    Fail(expected.integerText ? "Fi64Val took a value out of range"
                              : "Fi64Val took a text that is no integer text");
  }
  const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
  if (trevolo::FiVal(text) != low) Fail("FiVal is not the low 32 bits of Fi64Val");
}

void CheckReal(const std::string& text) {
  bool ok = true;
  const double value = trevolo::FrVal(text, &ok);
  if (!IsRealText(text)) {
    if (ok || value != 0) Fail("FrVal took a text that is no real text");
    return;
  }
  if (!ok) Fail("FrVal refused a real text");
  const std::size_t start = text.find_first_not_of(' ');
  const double reference = StrtodInC(text.substr(start));
  if (!WithinOneStep(value, reference)) Fail("FrVal differs from strtod beyond rounding");
  // An integer text without tabs or prefix that fits a double exactly reads the same both ways.
  const std::optional<int64_t> integer = IntegerByFromChars(text).value;
  if (integer && text.find_first_of("\t$xX%&") == std::string::npos &&
      std::llabs(*integer) <= (int64_t{1} << 53) && value != static_cast<double>(*integer)) {
    Fail("FrVal and Fi64Val disagree on an integer");
  }
}

// Takes every field off the text in all three ways, checking each step against the comma.
void CheckFields(const std::string& text) {
  std::string asString = text;
  std::string_view asView = text;
  std::string_view careful = text;
  for (int field = 0; field < 16 && !asString.empty(); ++field) {
    const std::size_t comma = asString.find(',');
    const std::string expectedField = asString.substr(0, comma);
    const std::string expectedRest =
        comma == std::string::npos ? std::string() : asString.substr(comma + 1);
    const int64_t expected = trevolo::Fi64Val(expectedField);

    if (trevolo::Int64UntilComma(asString) != expected) Fail("Int64UntilComma(std::string&) value");
    if (asString != expectedRest) Fail("Int64UntilComma(std::string&) left the wrong rest");
    if (trevolo::Int64UntilComma(asView) != expected)
      Fail("Int64UntilComma(std::string_view&) value");
    if (asView != expectedRest) Fail("Int64UntilComma(std::string_view&) left the wrong rest");
    if (trevolo::Int64UntilCommaCareful(careful) != expected) Fail("Int64UntilCommaCareful value");
    if (careful != expectedRest) Fail("Int64UntilCommaCareful left the wrong rest");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckIntegers(text);
  CheckReal(text);
  CheckFields(text);
  return 0;
}
