// The report's stamp reader over arbitrary text, against properties the C library decides:
//   - a stamp the station's form reads is the moment glibc's gmtime turns back into the
//     same day, month, year 20yy, hour, minute, second and millisecond that the text holds;
//   - the station's fixed layout, read on the spot, gives what the general reading of its
//     format ("%d.%m.%y %H:%M:%S.%f") gives, for every text;
//   - every moment of 2000 to 2099, written by gmtime in the station's form, reads back
//     as itself (a moment is made from the input's first bytes);
//   - with a format before a newline in the input: a format is taken or refused as a whole
//     (std::invalid_argument), and a moment it reads, written back in ISO 8601, reads back
//     as itself with "%Y-%m-%dT%H:%M:%S.%f".
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFile.h"
#include "IsoText.h"
#include "StampFormat.h"

namespace {

using trevolo::fuzz::Fail;
using trevolo::report::IsoText;
using trevolo::report::Millis;
using trevolo::StampFormat;

std::string StationText(Millis t) {
  const time_t seconds = static_cast<time_t>(t / 1000);
  struct tm tm {};
  gmtime_r(&seconds, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d %02d:%02d:%02d.%03d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(t % 1000));
  return buf;
}

// The digit groups of `text`, as numbers (the fraction as its first three digits, in ms).
std::vector<long> DigitGroups(std::string_view text) {
  std::vector<long> groups;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    long value = 0;
    int digits = 0;
    const bool fraction = groups.size() == 6;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      if (!fraction || digits < 3) value = value * 10 + (text[i] - '0');
    }
    for (; fraction && digits < 3; ++digits) value *= 10;
    groups.push_back(value);
  }
  return groups;
}

void CheckStationForm(std::string_view text) {
  static const StampFormat station;
  static const StampFormat general("%d.%m.%y %H:%M:%S.%f");
  const std::optional<Millis> t = station.Read(text);
  if (t != general.Read(text)) Fail("the fixed layout and the general reading differ");
  if (!t) return;
  if (*t < 946684800000 || *t >= 4102444800000) Fail("a stamp outside 2000-2099", IsoText(*t));
  const time_t seconds = static_cast<time_t>(*t / 1000);
  struct tm tm {};
  gmtime_r(&seconds, &tm);
  const std::vector<long> g = DigitGroups(text);
  const std::vector<long> want = {tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100, tm.tm_hour,
                                  tm.tm_min,  tm.tm_sec,     long(*t % 1000)};
  if (g != want) Fail("the moment is not the text's", std::string(text) + " " + IsoText(*t));
}

void CheckMomentReadsBack(const uint8_t* data, std::size_t size) {
  uint64_t bits = 0;
  std::memcpy(&bits, data, size < 8 ? size : 8);
  const Millis t = 946684800000 + static_cast<Millis>(bits % (4102444800000 - 946684800000));
  static const StampFormat station;
  const std::string text = StationText(t);
  if (station.Read(text) != t) Fail("a written moment does not read back", text);
}

void CheckFormat(std::string_view format, std::string_view text) {
  std::optional<StampFormat> f;
  try {
    f.emplace(format);
  } catch (const std::invalid_argument&) {
    return;
  }
  const std::optional<Millis> t = f->Read(text);
  if (!t) return;
  static const StampFormat iso("%Y-%m-%dT%H:%M:%S.%f");
  if (*t < -62167219200000) Fail("a moment before the year 0", std::string(text));
  if (iso.Read(IsoText(*t)) != t) Fail("ISO text does not read back", IsoText(*t));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckMomentReadsBack(data, size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) {
    CheckStationForm(input);
  } else {
    CheckStationForm(input.substr(newline + 1));
    CheckFormat(input.substr(0, newline), input.substr(newline + 1));
  }
  return 0;
}
