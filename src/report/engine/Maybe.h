#pragma once
// A value that may be missing, in the size of the value alone: one bit pattern the value
// never takes stands for "missing". An interval row holds fifteen of them, and a year of
// ten-minute rows is 52 560 rows; std::optional's flag and its padding would double the
// size of each. It reads as std::optional does (and converts to one), so the writers and
// the figures handle both alike.
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace trevolo::report {

// A quiet NaN with a payload no arithmetic makes (it makes the default one, or passes on
// the payload of a NaN it was given, and none is given this one: a value stored that
// carries it is stored as the default NaN, which every writer shows alike).
inline constexpr uint64_t kMissingBits = 0x7FF8'0000'DEAD'2212ULL;

inline bool IsMissingBits(double v) { return std::bit_cast<uint64_t>(v) == kMissingBits; }
inline double StorableNumber(double v) {
  return IsMissingBits(v) ? std::numeric_limits<double>::quiet_NaN() : v;
}

// How T is stored and told missing. `Missing()` is a value the stored ones never equal.
template <class T>
struct MissingOf;

template <>
struct MissingOf<double> {
  static double Missing() { return std::bit_cast<double>(kMissingBits); }
  static bool Is(double v) { return IsMissingBits(v); }
  static double Storable(double v) { return StorableNumber(v); }
};

// Moments are milliseconds of a calendar; the least int64_t is 292 million years before
// 1970, which no stamp reads as.
template <>
struct MissingOf<int64_t> {
  static int64_t Missing() { return std::numeric_limits<int64_t>::min(); }
  static bool Is(int64_t v) { return v == Missing(); }
  static int64_t Storable(int64_t v) { return v; }
};

template <class T>
class Maybe {
 public:
  Maybe() = default;
  Maybe(std::nullopt_t) {}  // NOLINT: reads as std::optional
  Maybe(const T& v) : value_(MissingOf<T>::Storable(v)) {}  // NOLINT
  Maybe(const std::optional<T>& v)                          // NOLINT
      : value_(v ? MissingOf<T>::Storable(*v) : MissingOf<T>::Missing()) {}

  bool has_value() const { return !MissingOf<T>::Is(value_); }
  explicit operator bool() const { return has_value(); }
  // As std::optional's: only for a value that is there.
  const T& operator*() const { return value_; }
  T& operator*() { return value_; }
  const T* operator->() const { return &value_; }
  T* operator->() { return &value_; }
  T value_or(const T& other) const { return has_value() ? value_ : other; }
  void reset() { value_ = MissingOf<T>::Missing(); }
  operator std::optional<T>() const {  // NOLINT: hands on to what takes an optional
    return has_value() ? std::optional<T>(value_) : std::nullopt;
  }

  friend bool operator==(const Maybe& a, std::nullopt_t) { return !a.has_value(); }
  friend bool operator==(const Maybe& a, const Maybe& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || a.value_ == b.value_);
  }

 private:
  T value_ = MissingOf<T>::Missing();
};

using MaybeNumber = Maybe<double>;
static_assert(sizeof(MaybeNumber) == sizeof(double));

}  // namespace trevolo::report
