#include "StationZone.h"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace trevolo {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

Millis Ms(seconds s) {
  return std::chrono::duration_cast<milliseconds>(s).count();
}

date::sys_seconds SysSeconds(Millis t) {
  return date::sys_seconds{std::chrono::floor<seconds>(milliseconds{t})};
}

ZoneStretch StretchOf(const date::sys_info& info) {
  return {Ms(info.begin.time_since_epoch()), Ms(info.end.time_since_epoch()), Ms(info.offset)};
}

// The name TZ gives: "" is UTC, a leading ":" is dropped, and a file in a zoneinfo folder
// is named by its path below it ("/usr/share/zoneinfo/Europe/Berlin").
std::string NameOfTz(std::string_view tz) {
  if (!tz.empty() && tz.front() == ':') tz.remove_prefix(1);
  if (tz.empty()) return "UTC";
  constexpr std::string_view kFolder = "zoneinfo/";
  if (tz.front() == '/') {
    const std::size_t at = tz.rfind(kFolder);
    if (at != std::string_view::npos) tz.remove_prefix(at + kFolder.size());
  }
  return std::string(tz);
}

}  // namespace

StationZone::StationZone() : StationZone(date::locate_zone("UTC"), "UTC") {}

StationZone StationZone::Named(std::string_view name) {
  try {
    return StationZone(date::locate_zone(name), std::string(name));
  } catch (const std::runtime_error&) {
    throw UnknownZone("no time zone \"" + std::string(name) + "\" in the system's tzdata");
  }
}

StationZone StationZone::OfEnvironment() {
  if (const char* tz = std::getenv("TZ")) {
    const std::string name = NameOfTz(tz);
    try {
      return Named(name);
    } catch (const UnknownZone&) {
      throw UnknownZone("the environment's TZ=\"" + std::string(tz) +
                        "\" names no time zone of the system's tzdata");
    }
  }
  // The library reads /etc/localtime; a machine without one runs on UTC, as the C library's
  // clock does.
  try {
    const date::time_zone* zone = date::current_zone();
    return StationZone(zone, std::string(zone->name()));
  } catch (const std::runtime_error&) {
    return StationZone();
  }
}

ZoneStretch StationZone::StretchAt(Millis t) const {
  return StretchOf(zone_->get_info(SysSeconds(t)));
}

ZoneReading StationZone::Read(Millis local) const {
  const date::local_seconds whole{std::chrono::floor<seconds>(milliseconds{local})};
  const date::local_info info = zone_->get_info(whole);
  ZoneReading reading;
  const Millis firstOffset = Ms(info.first.offset);
  reading.first = local - firstOffset;
  if (info.result == date::local_info::ambiguous) {
    reading.kind = ZoneReading::Kind::kTwice;
    reading.second = local - Ms(info.second.offset);
    return reading;
  }
  if (info.result == date::local_info::nonexistent) {
    reading.kind = ZoneReading::Kind::kSkipped;
    return reading;
  }
  // The readings shown once under this offset: those of its stretch, less the ones shown
  // again where the clock goes back at either end.
  const ZoneStretch stretch = StretchOf(info.first);
  const Millis before = OffsetAt(stretch.begin - 1);
  const Millis after = OffsetAt(stretch.end);
  reading.offsetMs = firstOffset;
  reading.localFrom = stretch.begin + std::max(firstOffset, before);
  reading.localTo = stretch.end + std::min(firstOffset, after);
  return reading;
}

}  // namespace trevolo
