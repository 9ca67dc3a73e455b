#pragma once
// Text-to-number helpers with the program's own strict rules. None of them reports an
// error: a text that breaks its rule gives 0. Texts longer than 255 characters give 0.
//
// Integer rule (Fi64Val, FiVal): leading blanks and tabs, one optional sign, one optional
// base prefix ($ x X 0x 0X hexadecimal, % binary, & octal), then at least one digit of the
// base and nothing else. Decimal values must fit in int64; prefixed values may use all 64
// bits and are read as two's complement.
//
// Real rule (FrVal): leading blanks (not tabs), one optional sign, then either a decimal
// number with "." as the point and an optional exponent, or "Inf" / "Nan" in any case.
// The value is formed in extended precision and rounded to double once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevolo {

inline constexpr std::size_t kMaxNumberText = 255;

// The integer rule; `ok` tells whether the text was accepted (the parameter file needs
// to know, the other callers only take the value).
int64_t Fi64Val(std::string_view text, bool* ok);
inline int64_t Fi64Val(std::string_view text) { return Fi64Val(text, nullptr); }

// The low 32 bits of a value, read as signed: how integers are narrowed, never with a
// range error.
inline int32_t LowWord32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Fi64Val narrowed to its low 32 bits, read as signed.
int32_t FiVal(std::string_view text);

// The real rule; `ok` as for Fi64Val.
double FrVal(std::string_view text, bool* ok);
inline double FrVal(std::string_view text) { return FrVal(text, nullptr); }

// Takes the leading field (everything before the first comma, or all that is left) off
// `InpStr`, together with the comma that ends it, and returns its integer value.
int64_t Int64UntilComma(std::string& InpStr);
// The same on a view: the view is advanced past the field and its comma.
int64_t Int64UntilCommaCareful(std::string_view& InpStr);

// The log reader's hot loop takes eleven fields per line through here. What a station
// writes (an optional minus and at most 18 decimal digits up to the comma or the end)
// is converted on the spot, giving exactly what Fi64Val gives; everything else goes
// the careful way.
inline int64_t Int64UntilComma(std::string_view& InpStr) {
  const char* p = InpStr.data();
  const char* const end = p + InpStr.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  const char* const digits = p;
  uint64_t value = 0;
  // More than 18 digits may wrap `value`; such a field takes the careful path.
  for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p) {
    value = value * 10 + d;
  }
  const std::ptrdiff_t count = p - digits;
  if (count > 0 && count <= 18 && (p == end || *p == ',')) {
    InpStr.remove_prefix(static_cast<std::size_t>(p - InpStr.data()) + (p != end ? 1 : 0));
    return static_cast<int64_t>(negative ? uint64_t{0} - value : value);
  }
  return Int64UntilCommaCareful(InpStr);
}

}  // namespace trevolo
