#pragma once
// The line the parse limit (parse_limit.cpp) and the reader's twin (reader_checksum.cpp)
// both print: what they read, and a checksum of the values the station's reader keeps. It
// mixes every value in its order, so a field read into the wrong place, a sign lost or a
// stamp a day off changes it. Plain C++ only: the parse limit links nothing of ours.
#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

struct Checksum {
  uint64_t files = 0, bytes = 0, lines = 0, markers = 0, unreadStamps = 0;
  uint64_t stamps = 0, values = 0;
  uint64_t unkept = 0;  // the fields the reader reads past, mixed apart from the line

  void Stamp(int64_t moment) { stamps = Mix(stamps, moment); }
  // The ten fields the reader keeps, in the line's order, as the reader narrows them
  // (the status word to 16 bits, the peaks to 8), the times and lengths as they are.
  void Kept(const int64_t (&kept)[10]) {
    for (const int64_t value : kept) values = Mix(values, value);
  }
  // The eleven fields of a line: the third (the centre's pass time difference) the reader
  // reads past.
  void Fields(const int64_t (&f)[11]) {
    unkept = Mix(unkept, f[2]);
    Kept({static_cast<uint16_t>(f[0]), f[1], static_cast<uint8_t>(f[3]), f[4],
          static_cast<uint8_t>(f[5]), f[6], static_cast<uint8_t>(f[7]), f[8], f[9], f[10]});
  }
  std::string Line() const {
    return "files " + std::to_string(files) + " bytes " + std::to_string(bytes) + " lines " +
           std::to_string(lines) + " markers " + std::to_string(markers) + " unread " +
           std::to_string(unreadStamps) + " stamps " + std::to_string(stamps) + " values " +
           std::to_string(values);
  }

 private:
  static uint64_t Mix(uint64_t sum, int64_t value) {
    return sum * 1000003u + static_cast<uint64_t>(value);
  }
};

// Both programs take the logs as their arguments, at least one.
inline bool LogsGiven(int argc, char** argv) {
  if (argc >= 2) return true;
  std::fprintf(stderr, "usage: %s LOG...\n", argv[0]);
  return false;
}

}  // namespace bench
