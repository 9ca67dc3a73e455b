// The command with the window of --show: the plain run's PNG shown until the user closes it,
// and the outputs still written where no window can be made.
#include <unistd.h>

#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "GraphPicture.h"
#include "GraphSideForTests.h"
#include "GraphWindow.h"
#include "GraphWindowTestSupport.h"
#include "Replay.h"
#include "ReplayOptions.h"
#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::GeneratedLog;
using testing::ImageDifference;
using testing::ReplayedLog;
using testing::RunReplayCommand;
using testing::Shown;

// ---- the command with the window ----

// What the window of an in-process run went through; the window itself is gone with the run.
struct ShowRecord {
  std::vector<std::string> titles;
  QImage picture;  // what the window showed when its user closed it
};

// The real window, closed by its user once the command waits for that.
class ClosedByUser final : public GraphView {
 public:
  ClosedByUser(QtGraphSide& qt, ShowRecord& record) : record_(record), window_(qt) {}
  bool Open(const std::string& title, const TraceStore& store, const TraceVisibility& visible,
            std::string& error) override {
    record_.titles.push_back(title);
    return window_.Open(title, store, visible, error);
  }
  void SetTitle(const std::string& title) override {
    record_.titles.push_back(title);
    window_.SetTitle(title);
  }
  void StoreChanged(const TraceStore& store, const TraceVisibility& visible) override {
    window_.StoreChanged(store, visible);
  }
  void ProcessEvents() override { window_.ProcessEvents(); }
  bool WaitReadable(const std::vector<int>& fds, int timeoutMs) override {
    return window_.WaitReadable(fds, timeoutMs);
  }
  void RunUntilClosed() override {
    QTimer::singleShot(0, window_.window(), [this] {
      window_.window()->DrawIfDue();
      record_.picture = Shown(*window_.window());
      window_.window()->close();
    });
    window_.RunUntilClosed();
  }
  bool Closed() const override { return window_.Closed(); }

 private:
  ShowRecord& record_;
  GraphWindowView window_;
};

ShowRecord record;

std::unique_ptr<GraphView> MakeClosedByUser(QtGraphSide& qt) {
  return std::make_unique<ClosedByUser>(qt, record);
}

int RunInProcess(std::vector<std::string> args, testing::ViewMaker makeView = MakeClosedByUser) {
  return testing::RunCommandInProcess(std::move(args), std::move(makeView));
}

// Whatever links the command without a window refuses --show before anything is written.
TEST(ShowCommand, IsAUsageErrorWithoutAWindowToMake) {
  ReplayedLog r({"-c", "5"}, 100);
  const std::string png = r.dir / "graph.png";
  EXPECT_EQ(RunInProcess({"--show", "--png", png, r.log}, nullptr), 2);
  EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(ShowCommand, WritesThePlainRunsPngAndShowsItUntilClosed) {
  ReplayedLog r({"-c", "5"}, 8000);
  const std::string second = r.dir.Write("second.log", GeneratedLog(3000, 8, 9));
  const std::string plainPng = r.dir / "plain.png", shownPng = r.dir / "shown.png";
  const std::vector<std::string> common = {"-c",  "5",   "-p", r.dir / "Parameters.txt",
                                           r.log, second};
  std::vector<std::string> plain = common, shown = common;
  plain.insert(plain.begin(), {"--png", plainPng});
  shown.insert(shown.begin(), {"--png", shownPng, "--show"});
  // In-process the test's own (offscreen) application draws the PNG and shows the window.
  ASSERT_EQ(RunReplayCommand(plain, r.dir.path()).status, 0);
  record = {};
  EXPECT_EQ(RunInProcess(shown), 0);
  // The window opened after the outputs, with the last log's name.
  EXPECT_EQ(record.titles, std::vector<std::string>{std::string(VersionString) + " " + second});

  const auto plainBytes = testing::ReadBytes(plainPng), shownBytes = testing::ReadBytes(shownPng);
  ASSERT_TRUE(plainBytes && shownBytes);
  EXPECT_TRUE(*plainBytes == *shownBytes);
  EXPECT_EQ(ImageDifference(QImage(QString::fromStdString(plainPng)), record.picture), "");
}

// The window's application draws its labels by the screen's scale and font resolution; the
// PNG comes before it, from an offscreen application of its own, and so stays the same.
TEST(ShowCommand, ThePngIsThePlainRunsWhateverTheScreenSays) {
  ReplayedLog r({"-c", "5"}, 5000);
  std::vector<std::string> words = r.args;
  words.insert(words.begin(), {"--png", "plain.png"});
  ASSERT_EQ(RunReplayCommand(words, r.dir.path()).status, 0);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("200"));
  QStringList arguments = {QStringLiteral("--show"), QStringLiteral("--png"),
                           QStringLiteral("shown.png")};
  for (const std::string& a : r.args) arguments << QString::fromStdString(a);
  QProcess command;
  command.setWorkingDirectory(QString::fromStdString(r.dir.path()));
  command.setProcessEnvironment(environment);
  command.start(QStringLiteral(REPLAY_COMMAND), arguments);
  const std::string shownPng = r.dir / "shown.png";
  // The window (offscreen, never closed) keeps the command running once the PNG is in place.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(shownPng); }, 60000));
  EXPECT_EQ(command.state(), QProcess::Running);
  command.terminate();
  command.waitForFinished(10000);

  const auto plain = testing::ReadBytes(r.dir / "plain.png");
  const auto shown = testing::ReadBytes(shownPng);
  ASSERT_TRUE(plain && shown);
  EXPECT_TRUE(*plain == *shown);
}

// Environments in which Qt would find no display for a window.
struct NoDisplay {
  const char* name;
  std::vector<std::pair<const char*, const char*>> set;  // on top of a cleared display
  const char* message;
};

const NoDisplay kNoDisplays[] = {
    {"X11WithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}}, "no display (DISPLAY is not set)"},
    {"X11ServerGone",
     {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":4711"}},
     "cannot connect to the display ':4711'"},
    {"DefaultPlatform", {}, "no display (DISPLAY is not set)"},
    {"WaylandWithoutDisplay",
     {{"QT_QPA_PLATFORM", "wayland"}},
     "no display (WAYLAND_DISPLAY is not set)"},
    {"EveryPlatformOfAListFails",
     {{"QT_QPA_PLATFORM", "xcb;wayland"}},
     "no display (DISPLAY is not set)"},
};

void PrintTo(const NoDisplay& c, std::ostream* os) {
  *os << c.name;
}

class ShowWithoutDisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(ShowWithoutDisplay, ExitsWithOneAndStillWritesTheOutputs) {
  ReplayedLog r({"-c", "5"}, 5000);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
    environment.remove(QString::fromLatin1(name));
  }
  // No wayland-0 socket to fall back on.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(r.dir.path()));
  for (const auto& [name, value] : GetParam().set) {
    environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
  }
  std::vector<std::string> words = r.args;
  words.insert(words.begin(), {"--show", "--csv", "shown.csv", "--png", "shown.png"});
  const testing::CommandResult shown = RunReplayCommand(words, r.dir.path(), environment);
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err, std::string("trevolo2212-replay: cannot open the window: ") +
                           GetParam().message + "\n");
  EXPECT_EQ(shown.out, "");

  words = r.args;
  words.insert(words.begin(), {"--csv", "plain.csv", "--png", "plain.png"});
  ASSERT_EQ(RunReplayCommand(words, r.dir.path()).status, 0);
  for (const char* output : {"csv", "png"}) {
    const auto plain = testing::ReadBytes(r.dir / (std::string("plain.") + output));
    const auto withShow = testing::ReadBytes(r.dir / (std::string("shown.") + output));
    ASSERT_TRUE(plain && withShow) << output;
    EXPECT_TRUE(*plain == *withShow) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(ShowCommand, ShowWithoutDisplay, ::testing::ValuesIn(kNoDisplays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
