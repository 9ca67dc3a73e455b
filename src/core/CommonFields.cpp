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
#pragma GCC unroll 4
  for (std::size_t i = 0; i < kFieldsWindow / 16; ++i) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * i));
    // Signed comparisons: a byte from 0x80 on is negative, below "0" like any non-digit.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(b, beforeZero), _mm_cmplt_epi8(b, afterNine));
    // The mask has 16 bits and no sign: no narrowing is needed.
    const auto bits = [](__m128i m) { return uint64_t{static_cast<unsigned>(_mm_movemask_epi8(m))}; };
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

// Inlined where the common line is read: it runs for every line.
[[gnu::always_inline]] inline void Store(const int64_t (&field)[kLineFields], LineValues& v) {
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

// The wide reading, for a line with a field of 9 to 16 digits: field after field, each
// checked on its own. Such lines are rare; the station writes at most 7 digits.
bool ReadWideFields(const char* text, const Classes& c, uint64_t ends, LineValues& v) {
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
    if (kept <= 8) {
      magnitude = Digits8(text + first, kept);
    } else {
      magnitude = Digits8(text + first, kept - 8) * 100000000 + Digits8(text + end - 8, 8);
    }
    value = static_cast<int64_t>(negative ? uint64_t{0} - magnitude : magnitude);
    start = end + 1;
  }
  if (!common) return false;
  Store(field, v);
  return true;
}

// The 1 to 8 digits at `p` that end `count` bytes on, in a word whose last bytes they are,
// behind zeros. Any other count gives a word that counts for nothing, without undefined
// behaviour.
[[gnu::always_inline]] inline uint64_t DigitWord(const char* p, unsigned count) {
  return Load8(p) << ((64 - 8 * count) & 63);
}

#if defined(__SSE2__)
// The values of four digit words, each combined in pairs, fours and the whole.
[[gnu::always_inline]] inline __m128i WordValues(uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3) {
  const auto fours = [](uint64_t low, uint64_t high) {
    const __m128i x = _mm_and_si128(_mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)),
                                    _mm_set1_epi8(0x0F));
    // The first digit of a pair is its lower byte.
    const __m128i tens = _mm_mullo_epi16(_mm_and_si128(x, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10));
    const __m128i pairs = _mm_add_epi16(tens, _mm_srli_epi16(x, 8));
    return _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
  };
  return _mm_madd_epi16(_mm_packs_epi32(fours(w0, w1), fours(w2, w3)), _mm_set1_epi32(1 << 16 | 10000));
}
#endif

// The values of the digit words of a line's fields.
[[gnu::always_inline]] inline void WordsValues(const uint64_t (&word)[kLineFields], uint32_t (&value)[12]) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(value), WordValues(word[0], word[1], word[2], word[3]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(value + 4), WordValues(word[4], word[5], word[6], word[7]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(value + 8), WordValues(word[8], word[9], word[10], 0));
#else
  for (int i = 0; i < kLineFields; ++i) {
    uint64_t v = word[i];
    v = ((v & 0x0F0F0F0F0F0F0F0FULL) * (10 * 256 + 1)) >> 8;
    v = ((v & 0x00FF00FF00FF00FFULL) * (100 * 65536 + 1)) >> 16;
    value[i] = static_cast<uint32_t>(((v & 0x0000FFFF0000FFFFULL) * (10000 * (uint64_t{1} << 32) + 1)) >> 32);
  }
#endif
}

}  // namespace

void StoreLineFields(const int64_t (&field)[kLineFields], LineValues& v) {
  Store(field, v);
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
  const uint64_t allEnds = c.comma | (length < kFieldsWindow ? uint64_t{1} << length : 0);
  // The fields' ends all at once, and each field converted whatever it holds: the shape is
  // checked afterwards for the whole line, so no field's width or content takes a branch.
  // Past the last end, the window's last byte stands in, and the shape check fails.
  uint64_t ends = allEnds;
  uint64_t word[kLineFields], negative[kLineFields];
  unsigned start = 0, end = 0, endBefore = 0;
#pragma GCC unroll 11
  for (int i = 0; i < kLineFields; ++i) {
    endBefore = end;
    end = static_cast<unsigned>(__builtin_ctzll(ends | uint64_t{1} << 63));
    ends &= ends - 1;
    // Past a last end on the window's last byte the field is no real one: kept in the window.
    negative[i] = (c.minus >> (start & 63)) & 1u;
    const unsigned first = (start + static_cast<unsigned>(negative[i])) & 63;
    word[i] = DigitWord(text + first, end - first);
    start = end + 1;
  }
  uint32_t magnitude[12];
  WordsValues(word, magnitude);
  int64_t field[kLineFields];
#pragma GCC unroll 11
  for (int i = 0; i < kLineFields; ++i)
    field[i] = static_cast<int64_t>((magnitude[i] ^ (uint64_t{0} - negative[i])) + negative[i]);
  const bool eleven = ((allEnds >> end) & 1) != 0 && end > endBefore;
  // The shape, over the bytes up to the eleventh field's end: digits, commas and minus signs
  // only, a minus only where a field starts, no field without a digit, at most 8 digits a
  // field (a longer one is read the wide way).
  const uint64_t before = (uint64_t{1} << end) - 1;
  const uint64_t upTo = (before << 1) | 1;
  const uint64_t starts = ((c.comma << 1) | 1) & upTo;
  const uint64_t digits = c.digit & before;
  const uint64_t allowed = (digits | c.comma | c.minus) & before;
  const uint64_t minus = c.minus & before;
  const uint64_t ended = allEnds & upTo;
  const bool shaped = eleven & (allowed == before) & ((minus & ~starts) == 0) &
                      ((starts & ended) == 0) & (((minus << 1) & ended) == 0);
  if (!shaped) [[unlikely]]
    return false;
  uint64_t run = digits & (digits >> 1);
  run &= run >> 2;
  run &= run >> 4;
  if ((run & (digits >> 8)) != 0) [[unlikely]]
    return ReadWideFields(text, c, allEnds, v);
  Store(field, v);
  return true;
}

bool ReadCommonFieldsCopied(std::string_view fields, LineValues& v) {
  char copy[kFieldsReadAhead] = {};
  std::memcpy(copy, fields.data(), std::min(fields.size(), kFieldsReadAhead));
  return ReadCommonFields(std::string_view(copy, std::min(fields.size(), kFieldsWindow)), v);
}

}  // namespace trevolo
