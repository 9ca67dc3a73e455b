// The replay against the window: the same logs, parameters, compression, width and
// visibility through the real window TFrmMain (run tick by tick as its timer would) and
// through the replay, in-process and as the built command. The pictures must match pixel
// for pixel and the trace stores value for value.
#include <QImage>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <set>

#include "GraphPicture.h"
#include "IoError.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"
#include "WindowFixture.h"

namespace trevolo {
namespace {

using testing::CsvCells;
using testing::GeneratedLog;
using testing::ImageDifference;
using testing::RunReplayCommand;
using testing::WindowTest;

enum class Kind { Generated, Odd, Missing };

struct LogFile {
  const char* name;
  Kind kind;
  long lines = 0;
  int seed = 0;
  int hour = 0;
};

struct MatchCase {
  const char* name;
  std::vector<LogFile> logs;
  const char* compression;  // the text typed into the Compression box
  bool parameterFile;       // Parameters.txt with scales of more than two decimals
  const char* width;        // the width option, if any: --narrow, --width=1000 or --width=1800
  std::vector<int> hidden;
  std::vector<std::string> messages;  // what the window reports
  // What the command says of the same failures, in the system's words.
  std::vector<std::string> commandMessages{};
};

// Scales with more than two decimals take effect rounded, as the boxes show them.
const char kParameters[] =
    " 0.0396\n0.5\n0.0104\n0.5\n0.01\n0.5\n1.996\n1\n50\n0.503\n"
    "-55760\n200\n-3255\n140\n-10345\n60\n60\n0\n40\n0\n";

// Lines that a station does not always write cleanly: marker lines, CR and CR LF line
// ends, lines beyond 255 characters (cut in the middle of a field), short lines, surplus
// fields, and a marker line as the very last line without a line end.
std::string OddLog() {
  std::string out;
  for (int i = 0; i < 600; ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "10.01.23 %02d:%02d:00.000", 5 + i / 60, i % 60);
    std::string line = stamp;
    if (i % 50 == 7) {
      line += "* marker";
    } else if (i % 97 == 3) {
      line = line.substr(0, 15);  // no fields at all, hour still there
    } else {
      line += "  " + std::to_string(0x100 * (i % 4) + 1) + "," + std::to_string(150 + i % 90) +
              ",3," + std::to_string(100 + i % 60) + "," + std::to_string(200 + (i * 7) % 100) +
              "," + std::to_string(i % 250) + "," + std::to_string(300 - i % 80) + ",77,9," +
              std::to_string(10 + i % 20) + "," + std::to_string((i * 3) % 360);
      if (i % 11 == 0) line += ",5,6,7";               // surplus fields
      if (i % 13 == 0) line += std::string(300, '9');  // the angle field is cut at 255
    }
    out += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  }
  out += "10.01.23 23:59:00.000* last";
  return out;
}

// clang-format off
const MatchCase kCases[] = {
  // name, logs, compression text, parameter file, width option, hidden traces, messages,
  // the command's messages
  {"TwoLogsCarryOverWithParameterFile",
   {{"a.log", Kind::Generated, 4000, 3, 5}, {"b.log", Kind::Generated, 2600, 4, 21}},
   "25", true, nullptr, {}, {}},
  {"NarrowHiddenTracesOddLines", {{"odd.log", Kind::Odd}}, "3", false, "--narrow", {3, 7}, {}},
  {"LayoutParametersCompressionWithBlank", {{"noon.log", Kind::Generated, 1500, 5, 12}},
   " 10", false, nullptr, {}, {}},
  {"CompressionThatIsNoNumber", {{"night.log", Kind::Generated, 300, 6, 0}},
   "x", true, nullptr, {}, {}},
  {"MissingLogIsSkipped",
   {{"a.log", Kind::Generated, 900, 7, 9}, {"missing.log", Kind::Missing},
    {"b.log", Kind::Generated, 900, 8, 10}},
   "50", true, nullptr, {2, 9}, {"File not found"}, {"no such file or directory"}},
  {"MoreBlocksThanTheGraphHolds", {{"long.log", Kind::Generated, 20000, 9, 3}},
   "1", true, nullptr, {}, {}},
  // The window's two widths by number.
  {"Width1000MoreBlocksThanTheGraphHolds", {{"long.log", Kind::Generated, 6000, 10, 7}},
   "4", true, "--width=1000", {5}, {}},
  {"Width1800MoreBlocksThanTheGraphHolds", {{"long.log", Kind::Generated, 9000, 11, 19}},
   "4", true, "--width=1800", {}, {}},
};
// clang-format on

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowMatchTest : public WindowTest, public ::testing::WithParamInterface<MatchCase> {
 protected:
  bool Narrow() const {
    const char* width = GetParam().width;
    return width && (std::string(width) == "--narrow" || std::string(width) == "--width=1000");
  }

  std::vector<std::string> CommandWords() const {
    const MatchCase& c = GetParam();
    std::vector<std::string> words = {"-c", c.compression};
    if (c.width) words.push_back(c.width);
    if (!c.hidden.empty()) {
      std::string list;
      for (int k : c.hidden) list += (list.empty() ? "" : ",") + std::to_string(k);
      words.insert(words.end(), {"--hide", list});
    }
    for (const LogFile& log : c.logs) words.push_back(log.name);
    return words;
  }

  // The window, as a user would drive it: the boxes, Open, Process, then its timer ticks.
  void RunWindow() {
    const MatchCase& c = GetParam();
    TFrmMain& w = Start();
    if (Narrow()) w.CbxWideScreen->setChecked(false);
    for (int k : c.hidden) w.CbxTrace[k]->setChecked(false);
    QStringList chosen;
    for (const LogFile& log : c.logs) chosen << QString::fromStdString(Path(log.name));
    dialogAnswer = chosen;
    w.ButtOpen->click();
    w.TbxCompression->setText(QString::fromLatin1(c.compression));
    w.ButtProcess->click();
    for (int tick = 0; tick < 1000; ++tick) {
      w.TimerTimer();
      if (w.batch.TimerState == tIdle) break;
    }
    ASSERT_EQ(w.batch.TimerState, tIdle);
  }
};

TEST_P(WindowMatchTest, PictureAndSamplesAsInTheWindow) {
  const MatchCase& c = GetParam();
  for (const LogFile& log : c.logs) {
    if (log.kind == Kind::Generated)
      dir.Write(log.name, GeneratedLog(log.lines, log.seed, log.hour));
    if (log.kind == Kind::Odd) dir.Write(log.name, OddLog());
  }
  if (c.parameterFile) dir.Write("Parameters.txt", kParameters);
  const int width = Narrow() ? 1010 : 1810;

  // In-process, as the command does it. (Before the window: closing it rewrites the
  // parameter file from its boxes.)
  const ParsedOptions parsed = ParseReplayOptions(CommandWords());
  ASSERT_EQ(parsed.error, "");
  Replay replay(SettingsFromOptions(parsed.options));
  std::vector<std::string> replayMessages;
  for (const std::string& log : parsed.options.logs) {
    try {
      replay.ReadLog(log);
    } catch (const IoError& e) {
      replayMessages.push_back(e.what());
    }
  }
  const QImage picture = GraphPicture(replay.store(), parsed.options.visible);
  EXPECT_EQ(replayMessages, c.messages);

  // The built command.
  std::vector<std::string> words = CommandWords();
  words.insert(words.end(), {"--csv", "rows.csv", "--png", "graph.png"});
  const testing::CommandResult result = RunReplayCommand(words, dir.path());
  std::string expectedErr;
  for (const std::string& message : c.commandMessages) {
    expectedErr += "trevolo2212-replay: missing.log: " + message + "\n";
  }
  EXPECT_EQ(result.status, c.commandMessages.empty() ? 0 : 1);
  EXPECT_EQ(result.err, expectedErr);
  const QImage png(QString::fromStdString(Path("graph.png")));
  const auto rows = CsvCells(testing::FileText(Path("rows.csv")));

  RunWindow();
  const QImage windowImage = window->GraphImage().copy(0, 0, width, 370);
  const TraceStore windowStore = window->store;
  std::vector<std::string> windowMessages;
  for (const QString& m : messages) windowMessages.push_back(m.toStdString());
  EXPECT_EQ(windowMessages, c.messages);

  EXPECT_EQ(ImageDifference(windowImage, picture), "") << "in-process";
  EXPECT_EQ(ImageDifference(windowImage, png), "") << "command";
  for (int k = 1; k <= kTraceCount; ++k) {
    for (int i = 0; i < kTraceLength; ++i) {
      ASSERT_EQ(std::bit_cast<uint64_t>(replay.store().Value(k, i)),
                std::bit_cast<uint64_t>(windowStore.Value(k, i)))
          << "trace " << k << " index " << i;
    }
  }
  // The last CSV row holds the window's newest samples.
  ASSERT_GT(rows.size(), 1u);
  for (int k = 1; k <= kTraceCount; ++k) {
    const double value = std::strtod(rows.back().at(13 + k).c_str(), nullptr);
    const double sample = windowStore.Value(k, windowStore.NPoints());
    if (std::isnan(sample)) {
      EXPECT_TRUE(std::isnan(value)) << "Trace_" << k;
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(sample)) << "Trace_" << k;
    }
  }

  // Not a trivial picture, and the hidden traces really are missing.
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
  }
  EXPECT_GE(colours.size(), 4u);
  for (int k : c.hidden) {
    bool shared = false;
    for (int j = 1; j <= kTraceCount; ++j) {
      const bool visible = std::find(c.hidden.begin(), c.hidden.end(), j) == c.hidden.end();
      shared = shared || (visible && TraceColor(j) == TraceColor(k));
    }
    if (!shared) {
      EXPECT_EQ(colours.count(TraceColor(k)), 0u) << "trace " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Replay, WindowMatchTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
