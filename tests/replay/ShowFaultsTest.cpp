// --show where the display is not what the command expects: a platform that cannot open a
// window, a Wayland session without Wayland, an X server that ends, a window destroyed by
// another client. The X cases run on an Xvfb of their own, driven with xdotool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>

#include "ReplayTestSupport.h"

namespace trevolo {
namespace {

using testing::CommandResult;
using testing::FileText;
using testing::GeneratedLog;
using testing::RunningCommand;
using testing::RunReplayCommand;
using testing::TempDir;
using testing::WaitFor;

using Words = std::vector<std::string>;

// An X server of the test's own, on the first free display (-displayfd), ended with it.
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int writeEnd = ::dup(fds[1]);  // without O_CLOEXEC, for the server
      const std::string fd = std::to_string(writeEnd);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      // -noreset: an X server resets itself whenever its last client goes, and refuses the
      // connections that come during the reset. The test's own clients (xdotool looking for
      // the window before the command has connected) would make the command's connection
      // fail at random.
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen",
               "0", "1920x1080x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~OwnXServer() { End(); }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  const std::string& display() const { return display_; }
  void End() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // xdotool on this display; its standard output.
  std::string Tool(const QStringList& args) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display_));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput().trimmed().toStdString();
  }
  // The window whose title names `log`, once it is there; empty when it never comes.
  std::string WindowOf(const std::string& log) const {
    std::string id;
    WaitFor([&] {
      id = Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QString::fromStdString(log)});
      return !id.empty();
    });
    return id.substr(0, id.find('\n'));
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The environment of a user on `display`, with nothing else that chooses a platform.
QProcessEnvironment OnDisplay(const std::string& display, const std::string& runtimeFolder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
    environment.remove(QString::fromLatin1(name));
  }
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtimeFolder));
  if (!display.empty())
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
  return environment;
}

bool NeedsXvfb(const OwnXServer& x) {
  return x.display().empty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// ---- platforms that cannot open a window ----

struct PlatformCase {
  const char* name;
  const char* platform;
  const char* message;
};

const PlatformCase kPlatforms[] = {
    {"Bogus", "bogus", "cannot open the window on the platform 'bogus'"},
    {"LinuxFramebuffer", "linuxfb", "cannot open the window on the platform 'linuxfb'"},
    {"Eglfs", "eglfs", "cannot open the window on the platform 'eglfs'"},
    {"WaylandEglWithoutCompositor", "wayland-egl",
     "cannot open the window: cannot connect to the Wayland display 'wayland-77'"},
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
  *os << c.name;
}

class ShowPlatformTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(ShowPlatformTest, StatusOneAndTheOutputsWritten) {
  TempDir dir;
  dir.Write("a.log", GeneratedLog(500, 3, 8));
  QProcessEnvironment environment = OnDisplay("", dir.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(GetParam().platform));
  // A compositor's name that answers nowhere.
  environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-77"));
  const CommandResult r = RunReplayCommand(
      {"--show", "--csv", "rows.csv", "--png", "graph.png", "a.log"}, dir.path(), environment);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("trevolo2212-replay: ") + GetParam().message + "\n");
  const CommandResult plain =
      RunReplayCommand({"--csv", "plain.csv", "--png", "plain.png", "a.log"}, dir.path());
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(FileText(dir / "rows.csv"), FileText(dir / "plain.csv"));
  EXPECT_TRUE(FileText(dir / "graph.png") == FileText(dir / "plain.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "core")) << "a core file";
}

INSTANTIATE_TEST_SUITE_P(ShowFaults, ShowPlatformTest, ::testing::ValuesIn(kPlatforms),
                         [](const auto& info) { return std::string(info.param.name); });

// A Wayland display that answers, and no X: where Qt's Wayland plugin is not installed, the
// message names it rather than the DISPLAY that Wayland users do without.
TEST(ShowFaults, AWaylandDisplayWithoutQtsWaylandPluginIsNamed) {
  const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
  if (QFile::exists(plugins + QStringLiteral("/platforms/libqwayland-generic.so"))) {
    GTEST_SKIP() << "Qt's Wayland plugin is installed here";
  }
  TempDir dir;
  dir.Write("a.log", GeneratedLog(500, 3, 8));
  // A socket that takes connections where a compositor's would be.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "wayland-5";
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  QProcessEnvironment environment = OnDisplay("", dir.path());
  environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-5"));
  const CommandResult r =
      RunReplayCommand({"--show", "--csv", "rows.csv", "a.log"}, dir.path(), environment);
  ::close(listener);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "trevolo2212-replay: cannot open the window: the Qt Wayland plugin is not installed "
            "(package qt6-wayland)\n");
}

// ---- on a real X server ----

// A Wayland session whose Wayland is not there (XWayland forced): the window opens on X.
TEST(ShowFaults, AWaylandSessionWithoutWaylandOpensTheWindowOnX) {
  OwnXServer x;
  if (NeedsXvfb(x)) GTEST_SKIP() << "no Xvfb or xdotool";
  TempDir dir;
  dir.Write("a.log", GeneratedLog(500, 3, 8));
  QProcessEnvironment environment = OnDisplay(x.display(), dir.path());
  environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
  RunningCommand command({"--show", "--csv", "rows.csv", "a.log"}, dir.path(), environment);
  const std::string window = x.WindowOf("a.log");
  ASSERT_FALSE(window.empty()) << command.Errors();
  x.Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromStdString(window),
          QStringLiteral("key"), QStringLiteral("Escape")});
  const CommandResult r = command.Finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

struct DisplayEndCase {
  const char* name;
  bool follow;
};

const DisplayEndCase kDisplayEnds[] = {{"Plain", false}, {"Following", true}};

void PrintTo(const DisplayEndCase& c, std::ostream* os) {
  *os << c.name;
}

class ShowDisplayEndTest : public ::testing::TestWithParam<DisplayEndCase> {};

// The window's X server ends: the command says so, status 1, and the rows are whole.
TEST_P(ShowDisplayEndTest, TheCommandSaysTheDisplayWentAway) {
  OwnXServer x;
  if (NeedsXvfb(x)) GTEST_SKIP() << "no Xvfb or xdotool";
  TempDir dir;
  const std::string log = GeneratedLog(500, 3, 8);
  dir.Write("a.log", log);
  Words args{"--show", "--csv", "rows.csv", "a.log"};
  if (GetParam().follow) args.insert(args.begin(), "--follow");
  RunningCommand command(args, dir.path(), OnDisplay(x.display(), dir.path()));
  ASSERT_FALSE(x.WindowOf("a.log").empty()) << command.Errors();
  ASSERT_TRUE(WaitFor([&] { return testing::RowsIn(dir / "rows.csv") > 0; }));
  x.End();
  const CommandResult r = command.Finish();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "trevolo2212-replay: the display went away\n");
  ASSERT_EQ(RunReplayCommand({"--csv", "plain.csv", "a.log"}, dir.path()).status, 0);
  EXPECT_EQ(FileText(dir / "rows.csv"), FileText(dir / "plain.csv"));
}

// Another client destroys the window (xdotool windowclose is XDestroyWindow): the command
// ends as when the user closes it.
TEST_P(ShowDisplayEndTest, AWindowDestroyedByAnotherClientIsAClose) {
  OwnXServer x;
  if (NeedsXvfb(x)) GTEST_SKIP() << "no Xvfb or xdotool";
  TempDir dir;
  dir.Write("a.log", GeneratedLog(500, 3, 8));
  Words args{"--show", "--csv", "rows.csv", "a.log"};
  if (GetParam().follow) args.insert(args.begin(), "--follow");
  RunningCommand command(args, dir.path(), OnDisplay(x.display(), dir.path()));
  const std::string window = x.WindowOf("a.log");
  ASSERT_FALSE(window.empty()) << command.Errors();
  ASSERT_TRUE(WaitFor([&] { return testing::RowsIn(dir / "rows.csv") > 0; }));
  x.Tool({QStringLiteral("windowclose"), QString::fromStdString(window)});
  const CommandResult r = command.Finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(RunReplayCommand({"--csv", "plain.csv", "a.log"}, dir.path()).status, 0);
  EXPECT_EQ(FileText(dir / "rows.csv"), FileText(dir / "plain.csv"));
}

INSTANTIATE_TEST_SUITE_P(ShowFaults, ShowDisplayEndTest, ::testing::ValuesIn(kDisplayEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trevolo
