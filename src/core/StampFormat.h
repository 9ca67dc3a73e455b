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
  std::optional<Millis> Read(const StampFormat& format, std::string_view stamp);

 private:
  uint64_t date_ = 0;    // the first eight characters of the stamp whose date was read last
  Millis dayStart_ = 0;  // ... and its day's midnight
  bool known_ = false;   // whether there is such a stamp
};

}  // namespace trevolo
