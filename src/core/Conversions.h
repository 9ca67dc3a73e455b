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
#include <cstdint>
#include <string>
#include <string_view>

namespace trevolo {

inline constexpr std::size_t kMaxNumberText = 255;

// The integer rule; `ok` tells whether the text was accepted (the parameter file needs
// to know, the other callers only take the value).
int64_t Fi64Val(std::string_view text, bool* ok);
inline int64_t Fi64Val(std::string_view text) { return Fi64Val(text, nullptr); }

// Fi64Val narrowed to its low 32 bits, read as signed.
int32_t FiVal(std::string_view text);

// The real rule; `ok` as for Fi64Val.
double FrVal(std::string_view text, bool* ok);
inline double FrVal(std::string_view text) { return FrVal(text, nullptr); }

// Takes the leading field (everything before the first comma, or all that is left) off
// `InpStr`, together with the comma that ends it, and returns its integer value.
int64_t Int64UntilComma(std::string& InpStr);
// The same on a view, for the log reader's hot loop: the view is advanced past the field.
int64_t Int64UntilComma(std::string_view& InpStr);

}  // namespace trevolo
