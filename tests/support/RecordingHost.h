#pragma once
// A reader host for tests: records what the reader shows, and can run a scripted action
// "during the event processing" of a chosen data line, as a user's click would.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "WindowReading.h"

namespace trevolo::testing {

struct ClosedBlock {
  LogState state;  // everything as the block closed (averages, speeds)
};

class RecordingHost : public WindowHost {
 public:
  explicit RecordingHost(LogState& state) : state_(state) {}

  void ShowTimeStamp(std::string_view text) { timeStamps.emplace_back(text); }
  void ShowStatus(uint16_t Status) { statuses.push_back(StatusText(Status)); }
  void ShowTotalLines(const std::string& text) { totalLines.push_back(text); }
  void UncheckForceEnd() {
    ++uncheckCalls;
    state_.reader.ForceEnd = false;  // the box's change handler
  }
  void ProcessEvents() {
    ++eventRounds;
    if (duringEvents) duringEvents(eventRounds);
  }
  void BlockClosed() { blocks.push_back({state_}); }
  void ShowNumerals(const std::array<std::string, 11>& texts) { numerals.push_back(texts); }

  std::vector<std::string> timeStamps, statuses, totalLines;
  std::vector<ClosedBlock> blocks;
  std::vector<std::array<std::string, 11>> numerals;
  int uncheckCalls = 0;
  int eventRounds = 0;
  // Runs inside ProcessEvents with the number of the data line (from 1).
  std::function<void(int)> duringEvents;

 private:
  LogState& state_;
};

// A data line with the given hour and fields after the 23 leading characters.
inline std::string DataLine(int hour, const std::string& fields) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "10.01.23 %02d:15:00.000", hour);
  return std::string(stamp) + "  " + fields;
}

}  // namespace trevolo::testing
