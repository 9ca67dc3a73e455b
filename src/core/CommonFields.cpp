#include "CommonFields.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevolo {
namespace {

// A station's fields take about 50 bytes; the scan looks at the first 64, one bit each.
static_assert(kFieldsReadAhead >= kFieldsWindow + 8);
constexpr int kMostDigits = 16;

// One bit per byte of the window: which are digits, commas and minus signs.
struct Classes {
  uint64_t digit = 0, comma = 0, minus = 0;
};

Classes Classify(const char* window) {
  Classes c;
#if defined(__SSE2__)
  const __m128i beforeZero = _mm_set1_epi8('0' - 1);
  const __m128i afterNine = _mm_set1_epi8('9' + 1);
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i minus = _mm_set1_epi8('-');
  for (std::size_t i = 0; i < kFieldsWindow / 16; ++i) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * i));
    // Signed comparisons: a byte from 0x80 on is negative, below "0" like any non-digit.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(b, beforeZero), _mm_cmplt_epi8(b, afterNine));
    const auto bits = [](__m128i m) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(m))}; };
    c.digit |= bits(digit) << (16 * i);
    c.comma |= bits(_mm_cmpeq_epi8(b, comma)) << (16 * i);
    c.minus |= bits(_mm_cmpeq_epi8(b, minus)) << (16 * i);
  }
#else
  for (std::size_t i = 0; i < kFieldsWindow; ++i) {
    const unsigned char b = static_cast<unsigned char>(window[i]);
    c.digit |= uint64_t{static_cast<unsigned>(b - '0') < 10} << i;
    c.comma |= uint64_t{b == ','} << i;
    c.minus |= uint64_t{b == '-'} << i;
  }
#endif
  return c;
}

inline uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The value of the `count` (0 to 8) digit characters at `p`: the eight bytes loaded are
// shifted so that the field's digits are the last ones, behind zeros, then combined in
// pairs, fours and the whole.
[[gnu::always_inline]] inline uint64_t Digits8(const char* p, int count) {
  // The first character is the lowest byte; the shift drops what follows the field.
  uint64_t v = count == 0 ? 0 : (Load8(p) & 0x0F0F0F0F0F0F0F0FULL) << (8 * (8 - count));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
}

}  // namespace

void StoreLineFields(const int64_t (&field)[kLineFields], LineValues& v) {
  auto real = [](int64_t x) { return static_cast<double>(x); };
  v.Status = static_cast<uint16_t>(field[0]);
  v.TPassCenter = real(field[1]);
  // field[2], TPassCenterDiff: read past, not used
  v.APeakCenter = static_cast<uint8_t>(field[3]);
  v.TPassRim_1 = real(field[4]);
  v.APeakRim_1 = static_cast<uint8_t>(field[5]);
  v.TPassRim_2 = real(field[6]);
  v.APeakRim_2 = static_cast<uint8_t>(field[7]);
  v.AmplitudeFromRim_mm = real(field[8]);
  v.EllipseShortAxis_mm = real(field[9]);
  v.PrecessionAngle_Degrees = real(field[10]);

  v.DrivePulseWidth = 0;
  if (v.Status & 0x100) v.DrivePulseWidth += 10;
  if (v.Status & 0x200) v.DrivePulseWidth += 20;
  if (v.Status & 0x1000) v.DrivePulseWidth += 40;
}

bool ReadCommonFields(std::string_view fields, LineValues& v) {
  const char* const text = fields.data();
  const std::size_t length = std::min(fields.size(), kFieldsWindow);
  Classes c = Classify(text);
  // What lies past the text is read but is no part of it.
  if (length < kFieldsWindow) {
    const uint64_t inside = (uint64_t{1} << length) - 1;
    c.digit &= inside;
    c.comma &= inside;
    c.minus &= inside;
  }
  // Where fields end: the commas, and the text's end when it lies in the window.
  uint64_t ends = c.comma | (length < kFieldsWindow ? uint64_t{1} << length : 0);
  int64_t field[kLineFields];
  bool common = true;
  unsigned start = 0;
  for (int64_t& value : field) {
    if (ends == 0) return false;
    const unsigned end = static_cast<unsigned>(__builtin_ctzll(ends));
    ends &= ends - 1;
    const unsigned negative = static_cast<unsigned>(c.minus >> start) & 1u;
    const unsigned first = start + negative;
    const int count = static_cast<int>(end) - static_cast<int>(first);
    const int kept = std::clamp(count, 0, kMostDigits);
    const uint64_t want = (uint64_t{1} << kept) - 1;
    common &= (count >= 1) & (count <= kMostDigits) & (((c.digit >> first) & want) == want);
    uint64_t magnitude;
    // A column keeps its width from line to line: this branch is foreseen.
    if (kept <= 8) {
      magnitude = Digits8(text + first, kept);
    } else {
      magnitude = Digits8(text + first, kept - 8) * 100000000 + Digits8(text + end - 8, 8);
    }
    value = static_cast<int64_t>(negative ? uint64_t{0} - magnitude : magnitude);
    start = end + 1;
  }
  if (!common) return false;
  StoreLineFields(field, v);
  return true;
}

bool ReadCommonFieldsCopied(std::string_view fields, LineValues& v) {
  char copy[kFieldsReadAhead] = {};
  std::memcpy(copy, fields.data(), std::min(fields.size(), kFieldsReadAhead));
  return ReadCommonFields(std::string_view(copy, std::min(fields.size(), kFieldsWindow)), v);
}

}  // namespace trevolo
