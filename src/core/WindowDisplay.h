#pragma once
// What the window shows of a reading (ReadLogFile, WindowReading.h): each data line's
// time stamp and status, each closed block with its numerals, and the line count at the
// end of the file. A client that shows none of it still says so, so that a misspelt name
// does not compile instead of showing nothing.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevolo {

class WindowDisplay {
 public:
  virtual ~WindowDisplay() = default;
  // The data line being handled: its time stamp (its first 21 characters) and its status
  // word, which the window shows as StatusText gives it.
  virtual void ShowLine(std::string_view stamp, uint16_t Status) = 0;
  // A block has closed: the averages and both speeds are formed and not yet reset.
  virtual void BlockClosed() = 0;
  // The eleven numeral texts of that block, in trace order (hour first); told right after
  // BlockClosed, and only while ShowNumerals is set.
  virtual void ShowNumerals(const std::array<std::string, 11>& texts) = 0;
  // The line count at the end of a file, already formatted.
  virtual void ShowTotalLines(const std::string& text) = 0;
};

}  // namespace trevolo
