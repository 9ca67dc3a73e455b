#pragma once
// Common ground of the replay tests: logs from the generator, runs of the built command,
// CSV text into cells, and a pixel-by-pixel comparison of two images.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>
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
