#pragma once
// Common ground of the tests of the window of --show: a log replayed in-process as the command
// would replay it, and the window as the screen shows it.
#include <QImage>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "GraphWindow.h"
#include "GraphWindowShown.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo::testing {

// Scales and offsets that bring every trace into the picture.
const char kParameters[] =
    " 0.0396\n0.5\n0.0104\n0.5\n0.01\n0.5\n1.996\n1\n50\n0.503\n"
    "-55760\n200\n-3255\n140\n-10345\n60\n60\n0\n40\n0\n";

// A log, its parameter file and the replay of both in-process, as the command would do it
// with `options` in front of the log.
class ReplayedLog {
 public:
  ReplayedLog(const std::vector<std::string>& options, long lines) {
    parameters_ = dir.Write("Parameters.txt", kParameters);
    log = dir.Write("day.log", GeneratedLog(lines, 7, 5));
    args = options;
    args.insert(args.end(), {"-p", parameters_, log});
    const ParsedOptions parsed = ParseReplayOptions(args);
    EXPECT_EQ(parsed.error, "");
    line = parsed.options;
    replay = std::make_unique<Replay>(SettingsFromOptions(line));
  }
  // The PNG that the built command writes for the same words, decoded.
  QImage CommandPicture() {
    std::vector<std::string> words = args;
    words.insert(words.begin(), {"--png", dir / "graph.png"});
    EXPECT_EQ(RunReplayCommand(words, dir.path()).status, 0);
    return QImage(QString::fromStdString(dir / "graph.png"));
  }

  TempDir dir;
  std::string log;
  std::vector<std::string> args;
  ReplayOptions line;
  std::unique_ptr<Replay> replay;

 private:
  std::string parameters_;
};

// Lets the frame timer draw whatever is due.
inline void WaitForFrame(GraphWindow& window, int drawingsBefore) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.drawings() > drawingsBefore; }));
}

}  // namespace trevolo::testing
