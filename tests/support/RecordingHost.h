#pragma once
// A window client for tests: records what the window's reading shows, and can run a
// scripted action "during the event processing" of a chosen data line, as a user's click
// would.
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

class RecordingHost : public WindowClient {
 public:
  explicit RecordingHost(LogState& state) : state_(state) {}

  void ShowLine(std::string_view stamp, uint16_t Status) override {
    timeStamps.emplace_back(stamp);
    statuses.push_back(StatusText(Status));
  }
  void BlockClosed() override { blocks.push_back({state_}); }
  void ShowNumerals(const std::array<std::string, 11>& texts) override { numerals.push_back(texts); }
  void ShowTotalLines(const std::string& text) override { totalLines.push_back(text); }
  void UncheckForceEnd() override {
    ++uncheckCalls;
    state_.reader.ForceEnd = false;  // the box's change handler
  }
  void ProcessEvents() override {
    ++eventRounds;
    if (duringEvents) duringEvents(eventRounds);
  }
  bool CloseRequested() override { return false; }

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

// Reads `bytes` as a log file with compression 1, so that every data line closes a block
// and its values can be looked at in the recorded block.
struct Reading {
  LogState state;
  RecordingHost host{state};
  TempDir dir;
  explicit Reading(int compression = 1) { state.block.Compression = compression; }
  void Read(const std::string& bytes) { ReadLogFile(dir.Write("a.log", bytes), state, host); }
};

// A data line with the given hour and fields after the 23 leading characters.
inline std::string DataLine(int hour, const std::string& fields) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "10.01.23 %02d:15:00.000", hour);
  return std::string(stamp) + "  " + fields;
}

}  // namespace trevolo::testing
