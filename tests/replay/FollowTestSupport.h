#pragma once
// Common ground of the tests of --follow: the rows of a plain replay to compare with, and the
// follow loop in-process with a stand-in window that takes the test's steps while it waits.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CsvRows.h"
#include "Follow.h"
#include "GraphView.h"
#include "Replay.h"
#include "ReplayTestSupport.h"
#include "Signals.h"

namespace trevolo::testing {

using Words = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// The rows (header left out) of a plain replay of `logs` (name, bytes) in that order, each
// log in a folder of its own so that two may share a name.
inline Rows PlainRows(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& logs,
               const Words& options) {
  const std::string folder = dir / "plain";
  std::filesystem::remove_all(folder);
  Words args = options;
  args.insert(args.end(), {"--csv", "rows.csv"});
  for (std::size_t i = 0; i < logs.size(); ++i) {
    const std::string name = std::to_string(i) + "/" + logs[i].first;
    std::filesystem::create_directories(folder + "/" + std::to_string(i));
    testing::WriteBytes(folder + "/" + name, logs[i].second);
    args.push_back(name);
  }
  const CommandResult r = RunReplayCommand(args, folder);
  EXPECT_EQ(r.status, 0) << r.err;
  Rows rows = CsvCells(FileText(folder + "/rows.csv"));
  if (!rows.empty()) rows.erase(rows.begin());
  // The folder the plain replay needed is no part of the log's name.
  for (auto& row : rows) row[0] = row[0].substr(row[0].find('/') + 1);
  return rows;
}

// The first `n` lines of `log`.
inline std::string FirstLines(const std::string& log, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < n; ++i) end = log.find('\n', end) + 1;
  return log.substr(0, end);
}

inline Rows CsvRowsOf(const std::string& path) {
  Rows rows = CsvCells(FileText(path));
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

// Each row's log and line, for a failure message that can be read.
inline std::string Outline(const Rows& rows) {
  std::string outline;
  for (const auto& row : rows) outline += row[0] + ":" + (row.size() > 1 ? row[1] : "") + " ";
  return outline;
}

inline void ExpectRows(const Rows& actual, const Rows& expected) {
  EXPECT_EQ(Outline(actual), Outline(expected));
  EXPECT_TRUE(actual == expected) << "the values differ";
}

inline std::size_t RowsNaming(const std::string& csvPath, const std::string& log) {
  std::size_t n = 0;
  for (const auto& row : CsvRowsOf(csvPath)) n += row[0] == log;
  return n;
}

// The follow loop in-process, with a stand-in window whose waits take the test's steps in
// order, each before it really waits: so every step comes while the loop waits at the end of
// the followed log.
class SteppedView : public GraphView {
 public:
  explicit SteppedView(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}
  bool Open(const std::string&, const TraceStore&, const TraceVisibility&, std::string&) override {
    return true;
  }
  void SetTitle(const std::string&) override {}
  void StoreChanged(const TraceStore&, const TraceVisibility&) override {}
  void ProcessEvents() override {}
  bool WaitReadable(const std::vector<int>& fds, int timeoutMs) override {
    if (next_ == steps_.size()) {
      closed_ = true;  // the user closes the window: the end
      return false;
    }
    steps_[next_++]();
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    return ::poll(p.data(), p.size(), timeoutMs < 0 ? 2000 : timeoutMs) > 0;
  }
  void RunUntilClosed() override {}
  bool Closed() const override { return closed_; }

 private:
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  bool closed_ = false;
};

// Rows as the command writes them, from a replay in-process.
inline std::vector<std::string> FollowedRows(const std::string& firstLog, int32_t compression,
                                      std::vector<std::function<void()>> steps,
                                      std::function<void()> onTakeover = {},
                                      const FollowSettings& followSettings = {}) {
  ReplaySettings settings;
  settings.Compression = compression;
  // As the command without a parameter file: the boxes' layout values.
  settings.Scale.fill(1);
  settings.Offset.fill(0);
  Replay replay(settings);
  std::vector<std::string> rows;
  std::string log = firstLog;
  SteppedView view(std::move(steps));
  StopRequest stop;
  // Hooked up as the command hooks it up.
  FollowHooks hooks;
  hooks.stopRequested = [&] { return view.Closed(); };
  hooks.endReading = [&] { replay.EndBeforeNextLine(); };
  hooks.wait = [&](const std::vector<int>& fds, int timeoutMs) { view.WaitReadable(fds, timeoutMs); };
  hooks.takeover = std::move(onTakeover);
  Follow follow(followSettings, stop, std::move(hooks));
  replay.onBlock = [&](const Replay& r) {
    std::string row;
    AppendCsvRow(row, log.substr(log.rfind('/') + 1), r);
    rows.push_back(row);
  };
  replay.onProgress = [&](const Replay&) { follow.Tick(); };
  replay.questions = &follow;
  replay.stopRequested = [&] { return follow.StopRequested(); };
  follow.WatchFolder(firstLog);
  ReadLogs({firstLog}, &follow, [&](const std::string& name) {
    log = name;
    replay.ReadLog(name);
    return true;
  });
  return rows;
}

inline std::vector<std::string> RowTexts(const Rows& rows) {
  std::vector<std::string> texts;
  for (const auto& row : rows) {
    std::string text;
    for (const auto& cell : row) text += (text.empty() ? "" : ",") + cell;
    texts.push_back(text + "\n");
  }
  return texts;
}

}  // namespace trevolo::testing
