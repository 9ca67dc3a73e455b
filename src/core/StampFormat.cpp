/*
 * Turns a log's time stamps into milliseconds. A format string is broken once into steps, and
 * reading walks a text along them into a Parts, which MomentOf checks and converts. The station's
 * own layout has a shortcut that picks its digits from fixed positions and falls back to the steps
 * when the text differs. StampRun::ReadDate is the slow path behind the inline StampRun::Read: it
 * reads a stamp in full and keeps its date bytes and midnight, so that later stamps of the same
 * date need only their time of day.
 */
#include "StampFormat.h"

#include <fmt/format.h>

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "CivilDate.h"

namespace trevolo {

namespace {

// Fields the format does not name keep these values, so a stamp read with "%d.%m.%Y" is the
// midnight of its day.
struct Parts {
  int64_t year = -1;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  bool hasYear = false, hasMonth = false, hasDay = false;
};

std::optional<Millis> MomentOf(const Parts& p) {
  if (!p.hasYear || !p.hasMonth || !p.hasDay) return std::nullopt;
  if (!IsValidDate(static_cast<int>(p.year), p.month, p.day)) return std::nullopt;
  // A leap second written as 60 is refused too.
  if (p.hour > 23 || p.minute > 59 || p.second > 59) return std::nullopt;
  const int64_t days = DayNumber(static_cast<int>(p.year), p.month, p.day);
  // Day 1 at 03:04:05.678 gives (1 * 24 + 3) * 60 + 4 = 1624 minutes, so 97440000 + 5000 + 678 =
  // 97445678.
  return ((days * 24 + p.hour) * 60 + p.minute) * 60000 + int64_t{p.second} * 1000 + p.millis;
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// Up to `width` digits, at least one, from `text` at `pos`.
bool Number(std::string_view text, std::size_t& pos, int width, unsigned& value) {
  value = 0;
  int n = 0;
  // Stopping at `width` lets fields stand without a separator: "%d%m%Y" takes "05032024" as 5, 3
  // and 2024.
  while (n < width && pos < text.size() && Digit(text[pos])) {
    value = value * 10 + static_cast<unsigned>(text[pos] - '0');
    ++pos;
    ++n;
  }
  return n > 0;
}

bool OnlyBlanksFrom(std::string_view text, std::size_t pos) {
  for (; pos < text.size(); ++pos) {
    if (text[pos] != ' ') return false;
  }
  return true;
}

// The fraction of a second: 1 to 9 digits, kept to the millisecond (cut, not rounded, so
// that a stamp never moves into the next second).
bool Fraction(std::string_view text, std::size_t& pos, unsigned& millis) {
  millis = 0;
  int n = 0;
  for (; n < 9 && pos < text.size() && Digit(text[pos]); ++n, ++pos) {
    // Digits four to nine are taken from the text but do not count.
    if (n < 3) millis = millis * 10 + static_cast<unsigned>(text[pos] - '0');
  }
  if (n == 0) return false;
  // Short fractions are filled up to three places: "5" becomes 500 and "05" becomes 50.
  for (int k = n; k < 3; ++k) millis *= 10;
  return true;
}

constexpr std::size_t kStationStamp = 21;

// Whether "dd.mm.yy" stands at `s` in the station's fixed form.
bool FixedDate(const char* s) {
  bool fixed = s[2] == '.' && s[5] == '.';
  for (int at : {0, 1, 3, 4, 6, 7}) fixed = fixed && Digit(s[at]);
  return fixed;
}

}  // namespace

std::optional<Millis> StampRun::ReadDate(const StampFormat& format, std::string_view stamp) {
  // Leaving here keeps the date known so far, which stays right because it depends on its eight
  // bytes alone.
  if (!format.IsStations() || stamp.size() != kStationStamp) return format.Read(stamp);
  const char* const s = stamp.data();
  uint64_t date;
  std::memcpy(&date, s, sizeof date);
  // Reads up to the 21st character, so the length has to be checked first.
  const Millis time = TimeOfDay(s);
  const std::optional<Millis> moment = format.Read(stamp);
  // A date is kept only when the whole stamp had the fixed form: then the moment is the day's
  // midnight and the time of day, as it is for every later stamp of that date and form.
  known_ = moment && time >= 0 && FixedDate(s);
  if (known_) {
    date_ = date;
    dayStart_ = *moment - time;
  }
  return moment;
}

// The steps are built here as well, since the general reading needs them whenever a stamp leaves
// the fixed layout.
StampFormat::StampFormat() : StampFormat(kStationsStampFormat) {
  station_ = true;
}

StampFormat::StampFormat(std::string_view format) : station_(false) {
  bool date = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      steps_.push_back({0, format[i]});
      continue;
    }
    if (++i == format.size()) throw std::invalid_argument("the format ends with \"%\"");
    const char c = format[i];
    switch (c) {
      case '%':
        steps_.push_back({0, '%'});
        break;
      case 'd':
      case 'm':
      case 'y':
      case 'Y':
      case 'H':
      case 'M':
      case 'S':
      case 'f':
        steps_.push_back({c, 0});
        date = date || c == 'd';
        break;
      default:
        throw std::invalid_argument(fmt::format("unknown conversion \"%{}\"", c));
    }
  }
  bool month = false, year = false;
  for (const Step& s : steps_) {
    month = month || s.conversion == 'm';
    year = year || s.conversion == 'y' || s.conversion == 'Y';
  }
  // Only the date is demanded; a format may leave out the time or parts of it.
  if (!date || !month || !year) {
    throw std::invalid_argument("the format needs a day, a month and a year");
  }
}

std::optional<Millis> StampFormat::Read(std::string_view text) const {
  // The length check comes first because the shortcut looks at characters up to s[20].
  if (station_ && text.size() >= 21) {
    // The station's fixed layout, read on the spot; anything else (a one-digit day, a
    // longer fraction) goes the general way, which gives the same for this layout.
    const char* s = text.data();
    auto two = [s](int at) {
      return static_cast<unsigned>((s[at] - '0') * 10 + (s[at + 1] - '0'));
    };
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 20};
    bool fixed = s[2] == '.' && s[5] == '.' && s[8] == ' ' && s[11] == ':' && s[14] == ':' &&
                 s[17] == '.' && OnlyBlanksFrom(text, 21);
    for (int at : kDigits) fixed = fixed && Digit(s[at]);
    if (fixed) {
      Parts p;
      p.day = two(0);
      p.month = two(3);
      p.year = 2000 + two(6);
      p.hour = two(9);
      p.minute = two(12);
      p.second = two(15);
      p.millis = two(18) * 10 + static_cast<unsigned>(s[20] - '0');
      p.hasYear = p.hasMonth = p.hasDay = true;
      // An impossible date or time is final here, as the general reading would end in the same
      // check.
      return MomentOf(p);
    }
  }
  std::size_t pos = 0;
  const std::optional<Millis> t = ReadGeneral(text, pos);
  return t && OnlyBlanksFrom(text, pos) ? t : std::nullopt;
}

// `length` means something only when a moment is returned; after a failure it is merely where the
// reading stopped.
std::optional<Millis> StampFormat::ReadStart(std::string_view line, std::size_t& length) const {
  length = 0;
  return ReadGeneral(line, length);
}

std::optional<Millis> StampFormat::ReadGeneral(std::string_view text, std::size_t& pos) const {
  Parts p;
  pos = 0;
  unsigned v = 0;
  for (const Step& step : steps_) {
    bool ok = true;
    switch (step.conversion) {
      case 0:
        ok = pos < text.size() && text[pos] == step.literal;
        // Moves on even after a mismatch, so a failed reading can leave `pos` one past the end of
        // the text.
        ++pos;
        break;
      case 'd':
        ok = Number(text, pos, 2, p.day);
        p.hasDay = true;
        break;
      case 'm':
        ok = Number(text, pos, 2, p.month);
        p.hasMonth = true;
        break;
      case 'y':
        ok = Number(text, pos, 2, v);
        p.year = 2000 + v;
        p.hasYear = true;
        break;
      case 'Y': {
        const std::size_t from = pos;
        // Number accepts fewer digits than its width, so the count is checked as well: "23" takes
        // two and is refused.
        ok = Number(text, pos, 4, v) && pos - from == 4;
        p.year = v;
        p.hasYear = true;
        break;
      }
      case 'H':
        ok = Number(text, pos, 2, p.hour);
        break;
      case 'M':
        ok = Number(text, pos, 2, p.minute);
        break;
      case 'S':
        ok = Number(text, pos, 2, p.second);
        break;
      case 'f':
        ok = Fraction(text, pos, p.millis);
        break;
    }
    if (!ok) return std::nullopt;
  }
  return MomentOf(p);
}

}  // namespace trevolo
