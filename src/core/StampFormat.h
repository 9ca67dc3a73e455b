#pragma once
// The stamp formats a log's time stamps are read in, to the millisecond (the report's
// --time-format; the reader's layout for a format is in LineLayout.h).
//
// The station writes "dd.mm.yy hh:mm:ss.zzz" (a two-digit year is 20yy). A station that
// writes another form is read with a strptime-like format of these conversions:
//   %d day  %m month  %y two-digit year (20yy)  %Y four-digit year  %H hour  %M minute
//   %S second  %f fraction of the second (1 to 9 digits, kept to the millisecond)  %% a "%"
// Every other character of the format must stand as it is in the stamp. Numbers take as
// many digits as their field has (at most 2), at least one; %Y takes exactly four, so that
// "23" is no year 23. A stamp whose day does not exist in its month, or whose hour, minute
// or second is out of range, is not read.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevolo {

// Milliseconds since 1970-01-01 00:00 of the station's own clock (no zone).
using Millis = int64_t;

// The station's own form, as a format.
inline constexpr char kStationsStampFormat[] = "%d.%m.%y %H:%M:%S.%f";

class StampFormat {
 public:
  // The station's own form.
  StampFormat();
  // A strptime-like format as above. Throws std::invalid_argument for a conversion it does
  // not know or a format that gives no date and time.
  explicit StampFormat(std::string_view format);

  // The moment of `text`, or nothing when the text does not follow the format; only
  // blanks may follow the stamp (the station's 21 characters of it).
  std::optional<Millis> Read(std::string_view text) const;
  // The moment of the stamp at the start of `line`, whatever follows it, and in `length`
  // the characters it took.
  std::optional<Millis> ReadStart(std::string_view line, std::size_t& length) const;
  // Whether this is the station's own form.
  bool IsStations() const { return station_; }

 private:
  struct Step {
    char conversion;  // 0 for a literal character
    char literal;
  };
  std::optional<Millis> ReadGeneral(std::string_view text, std::size_t& pos) const;
  bool station_ = true;
  std::vector<Step> steps_;
};

// The stamps of one log, read in their order. In the station's form the date changes once a
// day: while a stamp's first eight characters are the line before's, only its time of day is
// read, onto the day that date was read as. Gives what StampFormat::Read gives, line by line.
class StampRun {
 public:
  // Here, in the header, since it runs for every line: a stamp of the date before costs no
  // call.
  std::optional<Millis> Read(const StampFormat& format, std::string_view stamp) {
    if (known_ && stamp.size() == kStationStamp && format.IsStations()) {
      uint64_t date;
      std::memcpy(&date, stamp.data(), sizeof date);
      const Millis time = TimeOfDay(stamp.data());
      if (date == date_ && time >= 0) return dayStart_ + time;
    }
    return ReadDate(format, stamp);
  }

 private:
  static constexpr std::size_t kStationStamp = 21;
  // The milliseconds since midnight of " hh:mm:ss.zzz" from the ninth character of a stamp
  // in the station's fixed form, or -1 when it is not in that form (the general reading may
  // still take it) or out of range. Read as two overlapping words, " hh:mm:s" and
  // "m:ss.zzz", each checked at once: the separators where they belong, every other byte a
  // digit.
  static Millis TimeOfDay(const char* s) {
    constexpr uint64_t kZeros = 0x3030303030303030ULL;
    constexpr uint64_t kSeparatorsA = 0x00FF0000FF0000FFULL, kSeparatorsB = 0x000000FF0000FF00ULL;
    constexpr uint64_t kFormA = uint64_t{':'} << 48 | uint64_t{':'} << 24 | ' ';
    constexpr uint64_t kFormB = uint64_t{'.'} << 32 | uint64_t{':'} << 8;
    uint64_t a, b;
    std::memcpy(&a, s + 8, sizeof a);
    std::memcpy(&b, s + 13, sizeof b);
    const uint64_t digitsA = (a & ~kSeparatorsA) | (kZeros & kSeparatorsA);
    const uint64_t digitsB = (b & ~kSeparatorsB) | (kZeros & kSeparatorsB);
    if (((a & kSeparatorsA) != kFormA) | ((b & kSeparatorsB) != kFormB) |
        !EightDigits(digitsA) | !EightDigits(digitsB))
      return -1;
    // Each byte its digit's value, then each byte ten times itself and the next one.
    const uint64_t da = digitsA - kZeros, db = digitsB - kZeros;
    const uint64_t pairsA = da * 10 + (da >> 8), pairsB = db * 10 + (db >> 8);
    const unsigned hour = (pairsA >> 8) & 0xFF, minute = (pairsA >> 32) & 0xFF;
    const unsigned second = (pairsB >> 16) & 0xFF;
    const unsigned millis = ((pairsB >> 40) & 0xFF) * 10 + static_cast<unsigned>(db >> 56);
    if ((hour > 23) | (minute > 59) | (second > 59)) return -1;
    return ((hour * 60 + minute) * 60 + second) * Millis{1000} + millis;
  }
  // Whether each of the eight bytes of `v` is a digit.
  static bool EightDigits(uint64_t v) {
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
    return ((v & kHigh) | (((v + 0x0606060606060606ULL) & kHigh) >> 4)) == 0x3333333333333333ULL;
  }
  // The whole reading, and the date kept for the stamps after it.
  std::optional<Millis> ReadDate(const StampFormat& format, std::string_view stamp);

  uint64_t date_ = 0;    // the first eight characters of the stamp whose date was read last
  Millis dayStart_ = 0;  // ... and its day's midnight
  bool known_ = false;   // whether there is such a stamp
};

}  // namespace trevolo
