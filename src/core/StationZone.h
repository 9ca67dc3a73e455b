#pragma once
// The station's time zone: its stamps are its local wall-clock time, and this turns them into
// true time (milliseconds since 1970-01-01 00:00 UTC) and back. The zones are the system's
// tzdata, read by Howard Hinnant's date library; nothing here knows a rule of its own.
//
// A zone is named by its IANA name ("Europe/Berlin"). Without a name the program takes the
// zone of its environment, as the C library does: TZ when set (":" before the name allowed,
// a path into a zoneinfo folder taken by the name after it, an empty TZ being UTC), else the
// machine's /etc/localtime, else UTC.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace date {
class time_zone;
}

namespace trevolo {

using Millis = int64_t;

// A zone name the system's tzdata does not know; what() names it.
class UnknownZone : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A span of true time [begin, end) over which the zone's offset holds.
struct ZoneStretch {
  Millis begin = 0;
  Millis end = 0;
  Millis offsetMs = 0;  // local reading minus true time
};

// What one reading of the local clock is in true time.
struct ZoneReading {
  enum class Kind {
    kOnce,     // the clock showed it once: `first`
    kTwice,    // in the hour lived twice: `first`, then `second`
    kSkipped,  // in the hour skipped: `first`, the reading taken with the offset before
  };
  Kind kind = Kind::kOnce;
  Millis first = 0;
  Millis second = 0;
  // For kOnce: the readings [localFrom, localTo) around it that the clock showed once each,
  // all with the offset `offsetMs`.
  Millis localFrom = 0;
  Millis localTo = 0;
  Millis offsetMs = 0;
};

class StationZone {
 public:
  // UTC.
  StationZone();
  // Throws UnknownZone for a name the tzdata does not hold.
  static StationZone Named(std::string_view name);
  // The environment's zone, as above; throws UnknownZone where TZ names none.
  static StationZone OfEnvironment();

  const std::string& Name() const { return name_; }
  // The stretch of constant offset that holds at the true time `t`.
  ZoneStretch StretchAt(Millis t) const;
  Millis OffsetAt(Millis t) const { return StretchAt(t).offsetMs; }
  // The local clock's reading at the true time `t`.
  Millis LocalAt(Millis t) const { return t + OffsetAt(t); }
  ZoneReading Read(Millis local) const;

 private:
  StationZone(const date::time_zone* zone, std::string name)
      : zone_(zone), name_(std::move(name)) {}
  const date::time_zone* zone_;
  std::string name_;
};

}  // namespace trevolo
