// The parse limit: how fast a plain C++ program reads the station's logs, as a yardstick
// for the report and the replay (bench/read_pace.py). Each log is mapped whole; every line
// has its stamp ("dd.mm.yy hh:mm:ss.zzz", read to the millisecond with the calendar) and its
// eleven comma-separated integers read with std::from_chars. LF or CR LF end a line, only
// its first 255 characters count, a "*" as the 22nd makes a marker line. Scalar, one
// thread, nothing clever: what the product must beat.
//
//   parse_limit LOG...
//
// It prints what it read, and a checksum of the values the station's reader keeps (the
// stamp's moment and ten of the fields, narrowed to their types), so that nothing is
// optimised away and a test can hold it against the reader (bench/reader_checksum.cpp
// prints the same line).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "ChecksumLine.h"

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysSinceEpoch(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool ValidDay(int64_t year, unsigned month, unsigned day) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// `width` digits at `at` of the stamp, all of them digits.
bool Digits(const char* s, int at, int width, unsigned& value) {
  const auto [end, error] = std::from_chars(s + at, s + at + width, value);
  return error == std::errc() && end == s + at + width;
}

// The stamp's moment in milliseconds since 1970 (the station's clock, no zone).
bool ReadStamp(std::string_view line, int64_t& moment) {
  if (line.size() < 21) return false;
  const char* s = line.data();
  if (s[2] != '.' || s[5] != '.' || s[8] != ' ' || s[11] != ':' || s[14] != ':' ||
      s[17] != '.') {
    return false;
  }
  unsigned day, month, year, hour, minute, second, millis;
  if (!Digits(s, 0, 2, day) || !Digits(s, 3, 2, month) || !Digits(s, 6, 2, year) ||
      !Digits(s, 9, 2, hour) || !Digits(s, 12, 2, minute) || !Digits(s, 15, 2, second) ||
      !Digits(s, 18, 3, millis)) {
    return false;
  }
  if (!ValidDay(2000 + year, month, day) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  const int64_t days = DaysSinceEpoch(2000 + year, month, day);
  moment = ((days * 24 + hour) * 60 + minute) * 60000 + int64_t{second} * 1000 + millis;
  return true;
}

// The next comma-separated field; a field that is not a plain decimal integer counts 0.
int64_t NextField(const char*& p, const char* end) {
  int64_t value = 0;
  const auto [stop, error] = std::from_chars(p, end, value);
  if (error != std::errc() || (stop != end && *stop != ',')) {
    value = 0;
    const void* comma = std::memchr(p, ',', static_cast<std::size_t>(end - p));
    p = comma != nullptr ? static_cast<const char*>(comma) + 1 : end;
    return value;
  }
  p = stop != end ? stop + 1 : end;
  return value;
}

void ReadLine(std::string_view line, bench::Checksum& sum) {
  // Only the first 255 characters of a line count; a "*" as the 22nd makes a marker line.
  if (line.size() > 255) line = line.substr(0, 255);
  if (line.size() >= 22 && line[21] == '*') {
    ++sum.markers;
    return;
  }
  ++sum.lines;
  int64_t moment = 0;
  if (ReadStamp(line, moment)) {
    sum.Stamp(moment);
  } else {
    ++sum.unreadStamps;
  }
  const char* p = line.data() + std::min<std::size_t>(line.size(), 23);
  const char* const end = line.data() + line.size();
  int64_t field[11];
  for (int64_t& f : field) f = NextField(p, end);
  sum.Fields(field);
}

bool ReadFile(const char* path, bench::Checksum& sum) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  sum.bytes += size;
  if (size == 0) {
    close(fd);
    return true;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return false;
  std::string_view text(static_cast<const char*>(map), size);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    const std::size_t lineEnd = text.find('\n');
    std::string_view line = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ReadLine(line, sum);
  }
  munmap(map, size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LogsGiven(argc, argv)) return 2;
  bench::Checksum sum;
  for (int i = 1; i < argc; ++i) {
    if (!ReadFile(argv[i], sum)) {
      std::perror(argv[i]);
      return 1;
    }
    ++sum.files;
  }
  std::printf("%s unkept %llu\n", sum.Line().c_str(), static_cast<unsigned long long>(sum.unkept));
  return 0;
}
