#pragma once
// Common ground of the replay tests: logs from the generator, runs of the built command
// (to their end, or left running until they are stopped), waits for a condition, CSV text
// into cells, and a pixel-by-pixel comparison of two images.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"

namespace trevolo::testing {

// A log of `lines` lines from the generator (the same arguments always give the same bytes).
inline std::string GeneratedLog(long lines, int seed, int startHour) {
  QProcess loggen;
  loggen.start(QStringLiteral(LOGGEN_COMMAND),
               {QString::number(lines), QString::number(seed), QString::number(startHour)});
  loggen.waitForFinished(60000);
  EXPECT_EQ(loggen.exitCode(), 0);
  return loggen.readAllStandardOutput().toStdString();
}

struct CommandResult {
  int status = -1;
  std::string out, err;
};

// Runs trevolo2212-replay in `folder` with the test's environment, or the one given;
// `input` is its standard input, and its standard output goes to `outputFile` if named
// (emptied first, or appended to with QIODevice::Append).
inline CommandResult RunReplayCommand(
    const std::vector<std::string>& args, const std::string& folder,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    const std::string& input = {}, const std::string& outputFile = {},
    QIODevice::OpenMode outputMode = QIODevice::Truncate) {
  QStringList arguments;
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  QProcess command;
  command.setWorkingDirectory(QString::fromStdString(folder));
  command.setProcessEnvironment(environment);
  if (!outputFile.empty()) {
    command.setStandardOutputFile(QString::fromStdString(outputFile), outputMode);
  }
  command.start(QStringLiteral(REPLAY_COMMAND), arguments);
  command.waitForStarted();
  command.write(input.data(), static_cast<qint64>(input.size()));
  command.closeWriteChannel();
  command.waitForFinished(120000);
  CommandResult result;
  result.status = command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
  result.out = command.readAllStandardOutput().toStdString();
  result.err = command.readAllStandardError().toStdString();
  return result;
}

// Waits until `condition` holds, for `seconds` at most.
inline bool WaitFor(const std::function<bool()>& condition, int seconds = 20) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Waits until `count` reaches `target`, for as long as it keeps growing: it fails only when
// `count` stands still for `stallSeconds`, or goes past `target`. A long run on a loaded
// machine is slow, not stuck; a stuck one stops counting.
inline bool WaitWhileGrowing(const std::function<std::size_t()>& count, std::size_t target,
                             int stallSeconds = 30) {
  std::size_t last = count();
  auto stalledFrom = std::chrono::steady_clock::now();
  while (last != target) {
    if (last > target) return false;
    if (std::chrono::steady_clock::now() - stalledFrom > std::chrono::seconds(stallSeconds)) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::size_t now = count();
    if (now != last) stalledFrom = std::chrono::steady_clock::now();
    last = now;
  }
  return true;
}

// Appends `bytes` to the file at `path` in one write, as a station's writer does.
inline void Append(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// A named pipe made at `path` and opened for both ends, holding `bytes`: the test is its
// writer, and a reader finds one at once. The descriptor, or -1 when that failed.
inline int PipeWithWriter(const std::string& path, const std::string& bytes) {
  if (::mkfifo(path.c_str(), 0600) != 0) return -1;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The rows of a CSV file so far, its header left out.
inline std::size_t RowsIn(const std::string& csvPath) {
  const std::string text = FileText(csvPath);
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return lines == 0 ? 0 : lines - 1;
}

// The command, started and left running until it is told to stop; its standard input is
// `inputFile` when one is named.
class RunningCommand {
 public:
  RunningCommand(
      const std::vector<std::string>& args, const std::string& folder,
      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
      const std::string& inputFile = {}) {
    QStringList arguments;
    for (const std::string& a : args) arguments << QString::fromStdString(a);
    process_.setWorkingDirectory(QString::fromStdString(folder));
    process_.setProcessEnvironment(environment);
    // Into files, which can be looked at while the command runs without an event loop.
    process_.setStandardOutputFile(QString::fromStdString(streams_ / "out"));
    process_.setStandardErrorFile(QString::fromStdString(streams_ / "err"));
    if (!inputFile.empty()) process_.setStandardInputFile(QString::fromStdString(inputFile));
    process_.start(QStringLiteral(REPLAY_COMMAND), arguments);
    EXPECT_TRUE(process_.waitForStarted());
  }
  ~RunningCommand() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  // Standard error so far.
  std::string Errors() const { return FileText(streams_ / "err"); }
  // Sends `signal` and waits for the end.
  CommandResult Stop(int signal) {
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    return Finish();
  }
  // Status -1 also when the command is still running after a minute.
  CommandResult Finish() {
    const bool finished = process_.waitForFinished(60000);
    CommandResult result;
    result.status =
        finished && process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    result.out = FileText(streams_ / "out");
    result.err = Errors();
    return result;
  }

 private:
  TempDir streams_;
  QProcess process_;
};

// CSV text into rows of cells; quoted cells may hold commas, quotes and line ends.
inline std::vector<std::vector<std::string>> CsvCells(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
    } else if (c == '\n') {
      row.push_back(cell);
      rows.push_back(row);
      row.clear();
      cell.clear();
    } else {
      cell += c;
    }
  }
  EXPECT_TRUE(row.empty() && cell.empty()) << "the CSV does not end with a line end";
  return rows;
}

// Empty when both images have the same size and every pixel (alpha included) is equal;
// otherwise where they first differ and how many pixels do.
inline std::string ImageDifference(const QImage& expected, const QImage& actual) {
  if (expected.size() != actual.size()) {
    return "size " + std::to_string(expected.width()) + "x" + std::to_string(expected.height()) +
           " against " + std::to_string(actual.width()) + "x" + std::to_string(actual.height());
  }
  long differing = 0;
  std::string first;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if (expected.pixel(x, y) == actual.pixel(x, y)) continue;
      if (differing++ == 0) {
        first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  if (differing == 0) return {};
  return std::to_string(differing) + " pixels differ, " + first;
}

}  // namespace trevolo::testing
