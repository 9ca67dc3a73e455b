// Logs read ahead on other threads (LogReadAhead) against the same logs read in turn: the
// sink is told the same calls in the same order (every line's stamp, moment, values and
// line count, each file's end and count, each failure where it happens), whatever the
// number of threads, the stamp format, whether the stamps' text is kept, and a sink that
// ends a file early or gives up.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "IoError.h"
#include "LogReadAhead.h"
#include "LogReader.h"
#include "TestFiles.h"

namespace trevolo {
namespace {

using testing::TempDir;

// Every call the sink gets, as text; ForceEnd set at the `endAt`-th data line of the run,
// and a throw at the `throwAt`-th.
class TellingSink : public LineSink {
 public:
  TellingSink(LogState& state, std::vector<std::string>& told, bool stampText = true)
      : state_(state), told_(told), stampText_(stampText) {}
  void Line(const DataLine& line) override {
    const LineValues& v = line.values;
    told_.push_back(fmt::format(
        "L{} [{}] {} {} {} {} {} {} {} {} {} {} {} {} {}", state_.reader.LineCount,
        stampText_ ? line.stamp : "(not kept)",
        line.moment ? std::to_string(*line.moment) : "-", v.Hour, v.Status, v.TPassCenter,
        v.APeakCenter, v.TPassRim_1, v.APeakRim_1, v.TPassRim_2, v.APeakRim_2,
        v.AmplitudeFromRim_mm, v.EllipseShortAxis_mm, v.PrecessionAngle_Degrees,
        v.DrivePulseWidth));
    ++lines_;
    if (lines_ == endAt) state_.reader.ForceEnd = true;
    if (lines_ == throwAt) throw std::runtime_error("given up");
  }
  void FileEnd(int32_t lineCount) override {
    told_.push_back(fmt::format("E{} {}", lineCount, state_.reader.LineCount));
  }
  long endAt = -1, throwAt = -1;

 private:
  LogState& state_;
  std::vector<std::string>& told_;
  bool stampText_;
  long lines_ = 0;
};

std::string StationLine(int i) {
  return fmt::format("11.01.23 {:02}:{:02}:{:02}.{:03}  {},{},{},{},1,2,3,4,{},5,{}", 8 + i / 3600,
                     i / 60 % 60, i % 60, i % 1000, i % 3 == 0 ? 257 : 769, 1400000 + i, i % 50,
                     150 + i % 90, 90 + i % 7, i * 7 % 360);
}

std::string Lines(int from, int count, int markerEvery, const char* end = "\n") {
  std::string text;
  for (int i = from; i < from + count; ++i) {
    text += markerEvery && i % markerEvery == 0 ? "11.01.23 08:00:00.000 * a marker" : StationLine(i);
    text += end;
  }
  return text;
}

// The logs, by name, in reading order: lines past several chunks with marker lines, an
// empty file, a byte-order mark with CR LF and a line past 255 characters, a file that
// cannot be opened, one whose read fails, one ending in markers without a line end, a file
// in another stamp form (with its own marker), and many small files.
std::vector<std::string> MakeLogs(const TempDir& dir) {
  std::vector<std::string> logs;
  logs.push_back(dir.Write("a.log", Lines(0, 3000, 700)));
  logs.push_back(dir.Write("b.log", ""));
  logs.push_back(dir.Write("c.log", std::string(kByteOrderMark) + Lines(3000, 5, 0, "\r\n") +
                                        StationLine(3005) + std::string(300, '7') + "\n"));
  logs.push_back(dir / "missing.log");
  logs.push_back("/proc/self/mem");
  logs.push_back(dir.Write("d.log", Lines(3010, 2500, 0) + "11.01.23 08:00:00.000 * x\n" +
                                        "11.01.23 08:00:00.000 * y"));
  logs.push_back(dir.Write("f.log", "2023-01-11T08:00:00 1,2,3\n2023-01-11T08:00:01 *\n"
                                    "2023-01-11T08:00:02\t4,5,6\n"));
  for (int k = 0; k < 20; ++k) {
    logs.push_back(dir.Write(fmt::format("s{:02}.log", k), Lines(6000 + 2 * k, 2, 0)));
  }
  return logs;
}

struct Run {
  const StampFormat* format = nullptr;
  int jobs = 0;  // 0: each log read in its turn
  long endAt = -1, throwAt = -1;
  bool stampText = true;
};

std::vector<std::string> ReadAll(const std::vector<std::string>& logs, const Run& run) {
  std::vector<std::string> told;
  LogState state;
  TellingSink sink(state, told, run.stampText);
  sink.endAt = run.endAt;
  sink.throwAt = run.throwAt;
  LogReadAhead ahead;
  if (run.jobs > 0) ahead.Start(logs, run.format, run.jobs, {.stampText = run.stampText});
  try {
    for (const std::string& log : logs) {
      state.reader.ForceEnd = false;
      try {
        ReadLog(log, state, sink, {.format = run.format, .ahead = run.jobs > 0 ? &ahead : nullptr});
      } catch (const IoError& e) {
        told.push_back(fmt::format("X {} {} {}", e.what(), e.file(), state.reader.LineCount));
      }
    }
  } catch (const std::runtime_error& e) {
    told.push_back(std::string("T ") + e.what());
  }
  ahead.Stop();
  return told;
}

TEST(LogReadAhead, TellsTheSinkWhatReadingInTurnTells) {
  const TempDir dir;
  const std::vector<std::string> logs = MakeLogs(dir);
  const StampFormat station;
  const StampFormat other("%Y-%m-%dT%H:%M:%S");
  struct Case {
    const char* name;
    const StampFormat* format;
    long endAt, throwAt;
  };
  const Case cases[] = {
      {"without a format", nullptr, -1, -1},
      {"the station's format", &station, -1, -1},
      {"another format", &other, -1, -1},
      {"ended within a chunk of the first file", &station, 1500, -1},
      {"ended at a chunk's last line", nullptr, 1024, -1},
      {"ended in a later file", &station, 5000, -1},
      {"a sink that gives up", &station, -1, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool stampText : {true, false}) {
      SCOPED_TRACE(stampText ? "stamps' text kept" : "values only");
      const std::vector<std::string> inTurn =
          ReadAll(logs, {c.format, 0, c.endAt, c.throwAt, stampText});
      // The run holds what the case is about.
      ASSERT_GT(inTurn.size(), 20U);
      for (int jobs : {1, 2, 3, 8}) {
        SCOPED_TRACE(jobs);
        const std::vector<std::string> ahead =
            ReadAll(logs, {c.format, jobs, c.endAt, c.throwAt, stampText});
        ASSERT_EQ(ahead.size(), inTurn.size());
        for (std::size_t i = 0; i < inTurn.size(); ++i) ASSERT_EQ(ahead[i], inTurn[i]) << i;
      }
    }
  }
}

// However many jobs are asked for, no more threads than can be kept busy (three, as --help
// says), and none more than there are files.
TEST(LogReadAhead, StartsNoMoreThreadsThanHelp) {
  const struct {
    int jobs;
    std::size_t files, threads;
  } cases[] = {{0, 10, 0}, {1, 10, 1}, {2, 10, 2}, {3, 1, 1}, {3, 100, 3},
               {4, 100, 3}, {256, 365, 3}, {256, 2, 2}, {4, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(LogReadAhead::ThreadsFor(c.jobs, c.files), c.threads) << c.jobs << " " << c.files;
  }
}

// A file read ahead is taken only in its turn, by its name: one read in between (a pipe, a
// log not read ahead) is the caller's, and the order is kept.
TEST(LogReadAhead, LeavesToTheCallerWhatItDidNotRead) {
  const TempDir dir;
  const std::string a = dir.Write("a.log", Lines(0, 10, 0));
  const std::string b = dir.Write("b.log", Lines(10, 10, 0));
  LogReadAhead ahead;
  ahead.Start({a}, nullptr, 2);
  std::vector<std::string> told;
  LogState state;
  TellingSink sink(state, told);
  EXPECT_FALSE(ahead.Deliver(b, state, sink));
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(ahead.Deliver(a, state, sink));
  EXPECT_EQ(told.size(), 11U);
  EXPECT_FALSE(ahead.Deliver(a, state, sink));
  ahead.Stop();
}

}  // namespace
}  // namespace trevolo
