#pragma once
// The one description of a log line's layout; the reader applies it, and no client reads a
// line itself.
//
// In the station's form (the window's) a line is a 21-character time stamp (hour in
// characters 10 and 11), a marker character (22nd, "*" makes the line a marker line), one
// unread character, and eleven comma-separated integer fields. A character is one byte;
// LF, CR and CR LF end a line; only the first 255 characters of a line count. A marker
// line is skipped and counted by the reader whatever the stamp format.
//
// A client that reads the stamps gives a stamp format (StampFormat.h). Then a UTF-8
// byte-order mark before a log's first line is no part of its stamp, and a line in another
// format than the station's has a layout of its own: the stamp is as long as the format
// reads, the fields begin after the blanks or tab that follow it, and a "*" there makes a
// marker line (as does a "*" in the 22nd character after a byte-order mark in the station's
// form); such a marker line reaches no client either.
#include <cstddef>
#include <optional>
#include <string_view>

#include "CommonFields.h"
#include "Conversions.h"
#include "LogState.h"
#include "StampFormat.h"

namespace trevolo {

inline constexpr std::size_t kMaxLogLine = 255;
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What the log reader keeps readable past the end of every line it hands out, so that the
// common line's fields are read without a copy (CommonFields.h).
inline constexpr std::size_t kLineReadAhead = kFieldsReadAhead;

// A data line as a client is told it. The values stay valid until the next line is read.
struct DataLine {
  std::string_view stamp;        // the time stamp's text: the first 21 characters in the
                                 // station's form, else as far as the format read
  std::optional<Millis> moment;  // the stamp read, when a format was given and it fits
  const LineValues& values;      // the hour, the eleven fields and the drive pulse width
};

// Whether the reader skips `line` (as kept: at most kMaxLogLine characters) as a marker.
inline bool IsMarkerLine(std::string_view line) {
  return line.size() >= 22 && line[21] == '*';
}

// The eleven comma-separated fields of a data line, from the first one on, into `v` (the
// drive pulse width from the status word); the hour stays as it is. The careful reading, one
// field after the other, for a line of any shape.
void ReadLineFields(std::string_view fields, LineValues& v);
// The same values: the common line read at once (CommonFields.h), any other carefully.
// `readAhead`: kLineReadAhead bytes past the end of the text are readable.
void ReadFields(std::string_view fields, LineValues& v, bool readAhead);

class LineLayout {
 public:
  // The window's reading without a format: stamps are shown, never read.
  explicit LineLayout(const StampFormat* format = nullptr) : format_(format) {}

  // Reads a line that is no marker line for the reader into `v` and the stamp; `first`
  // says it is the first line of its log. False for a marker line of the format's layout.
  // `readAhead`: kLineReadAhead bytes past the line's end are readable, as the reader keeps
  // them. Here, in the header, since it runs for every line of a replay.
  bool Read(std::string_view line, bool first, LineValues& v, std::string_view& stamp,
            std::optional<Millis>& moment, bool readAhead = false) const {
    // Characters 10 and 11 of the line as it came, as far as it has them: the window's
    // hour, whatever the format.
    v.Hour = HourOf(line);
    if (format_ != nullptr)
      return ReadInFormat(first ? WithoutByteOrderMark(line) : line, v, stamp, moment, readAhead);
    stamp = line.substr(0, kStampLength);
    moment.reset();
    ReadFields(line.size() > kFieldsStart ? line.substr(kFieldsStart) : std::string_view(), v,
               readAhead);
    return true;
  }

 private:
  static constexpr std::size_t kStampLength = 21;
  static constexpr std::size_t kFieldsStart = 23;
  // Two digits, as nearly every line has them, need no conversion rule.
  static uint16_t HourOf(std::string_view line) {
    if (line.size() > 10) {
      const unsigned tens = static_cast<unsigned char>(line[9]) - unsigned{'0'};
      const unsigned ones = static_cast<unsigned char>(line[10]) - unsigned{'0'};
      if (tens < 10 && ones < 10) return static_cast<uint16_t>(tens * 10 + ones);
    }
    return static_cast<uint16_t>(FiVal(line.size() > 9 ? line.substr(9, 2) : std::string_view()));
  }
  static std::string_view WithoutByteOrderMark(std::string_view line) {
    return line.starts_with(kByteOrderMark) ? line.substr(kByteOrderMark.size()) : line;
  }
  bool ReadInFormat(std::string_view line, LineValues& v, std::string_view& stamp,
                    std::optional<Millis>& moment, bool readAhead) const;
  const StampFormat* format_;
  // The reading of one log goes through one layout, in the log's order; what the stamp
  // before left to read again is kept here.
  mutable StampRun stamps_;
};

}  // namespace trevolo
