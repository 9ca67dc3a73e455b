// The window program from the outside, before and without a window: --help and --version
// answer on standard output, and without a display the program says why in one line
// instead of the toolkit's abort. And the manual page against the window it describes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "MainWindow.h"
#include "TestFiles.h"
#include "WindowFixture.h"

namespace trevolo {
namespace {

using testing::FileText;
using testing::TempDir;
using testing::WindowTest;

struct Outcome {
  bool ended = false;  // false: still running after the wait, so a window opened
  int status = -1;     // the exit status, or 128 + the signal
  std::string out, err;
};

// Runs the program with `args` in the empty folder `folder`, its environment changed by
// `env` (an empty value unsets the name), and waits at most ten seconds for it to end.
Outcome RunWindowProgram(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env, const TempDir& folder) {
  TempDir streams;
  const std::string outPath = streams / "out", errPath = streams / "err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) {
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (!::freopen(outPath.c_str(), "w", stdout) || !::freopen(errPath.c_str(), "w", stderr) ||
        ::chdir(folder.path().c_str()) != 0) {
      ::_exit(120);
    }
    std::vector<char*> argv{const_cast<char*>(WINDOW_COMMAND)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(WINDOW_COMMAND, argv.data());
    ::_exit(121);
  }
  Outcome outcome;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &wstatus, WNOHANG) == pid) {
      outcome.ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!outcome.ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wstatus, 0);
  } else {
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  outcome.out = FileText(outPath);
  outcome.err = FileText(errPath);
  return outcome;
}

bool FolderEmpty(const TempDir& folder) {
  return std::filesystem::is_empty(folder.path());
}

// No display of any kind: nothing set that names one, and Qt left to choose.
const std::map<std::string, std::string> kNoDisplay = {{"DISPLAY", ""},
                                                       {"WAYLAND_DISPLAY", ""},
                                                       {"QT_QPA_PLATFORM", ""},
                                                       {"XDG_SESSION_TYPE", ""},
                                                       {"XDG_RUNTIME_DIR", ""}};

struct NoDisplayCase {
  const char* what;
  std::map<std::string, std::string> env;
  const char* named;  // what the line must name
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
  *os << c.what;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, OneLineStatusOneNoFile) {
  const NoDisplayCase& c = GetParam();
  TempDir folder;
  std::map<std::string, std::string> env = kNoDisplay;
  for (const auto& [name, value] : c.env) env[name] = value;
  const Outcome o = RunWindowProgram({}, env, folder);
  ASSERT_TRUE(o.ended) << c.what;
  EXPECT_EQ(o.status, 1) << c.what << "\n" << o.err;
  EXPECT_EQ(o.out, "") << c.what;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.what << "\n" << o.err;
  // The words of trevolo2212-replay --show, which asks the same question.
  EXPECT_EQ(o.err.rfind("trevolo2212: cannot open the window: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(c.named), std::string::npos) << c.what << "\n" << o.err;
  EXPECT_TRUE(FolderEmpty(folder)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(
        NoDisplayCase{"DISPLAY unset", {}, "DISPLAY is not set"},
        // No X server listens on this display number: the address has no socket.
        NoDisplayCase{"a display nobody serves", {{"DISPLAY", ":64999"}}, "':64999'"},
        NoDisplayCase{"an ssh session's display that is gone",
                      {{"DISPLAY", "unix/nonexistent-host:7.0"}},
                      "'unix/nonexistent-host:7.0'"},
        NoDisplayCase{"X11 chosen by name", {{"QT_QPA_PLATFORM", "xcb"}}, "DISPLAY is not set"},
        NoDisplayCase{"a Wayland session without a compositor",
                      {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}},
                      "WAYLAND_DISPLAY is not set"}));

struct AnswerCase {
  const char* what;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  bool help;  // otherwise the version
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.what;
}

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, OnStandardOutputWithoutAWindow) {
  const AnswerCase& c = GetParam();
  TempDir folder;
  const Outcome o = RunWindowProgram(c.args, c.env, folder);
  ASSERT_TRUE(o.ended) << c.what << ": still running, so a window opened";
  EXPECT_EQ(o.status, 0) << c.what << "\n" << o.err;
  EXPECT_EQ(o.err, "") << c.what;
  EXPECT_TRUE(FolderEmpty(folder)) << c.what;
  if (c.help) {
    EXPECT_EQ(o.out.rfind("Usage: trevolo2212 [--help | --version]\n", 0), 0u) << o.out;
    for (const char* needed :
         {"Trevolo_2212: 2023-01-10", "  Parameters.txt  ", "Parameters.txt.bak", "LastPath",
          "~/.local/share/trevolo2212", "man trevolo2212\n", "trevolo2212-replay",
          "/doc/trevolo2212/examples", "trevolo2212-report",
          // the fields of a log line and who reads them
          "  3      TPassCenterDiff  read past            read past\n",
          "  11     angle, degrees   traces 9 and 10      rate, direction\n",
          "in degrees per block, smoothed", "40 for 0x1000",
          // a screen narrower than the window
          "it opens at\nthe left edge", "unchecking WideScreen", "SIGTERM, SIGHUP and SIGINT",
          "display gone (the X server ended)", "inherits SIGINT ignored"}) {
      EXPECT_NE(o.out.find(needed), std::string::npos) << c.what << ": no " << needed;
    }
  } else {
    EXPECT_EQ(o.out, "Trevolo_2212: 2023-01-10\n") << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Questions, AnswerTest,
    ::testing::Values(
        AnswerCase{"--help, no display", {"--help"}, kNoDisplay, true},
        AnswerCase{"--version, no display", {"--version"}, kNoDisplay, false},
        AnswerCase{"--help with a display", {"--help"}, {}, true},
        AnswerCase{"--version with a display", {"--version"}, {}, false},
        AnswerCase{"the first of the two answers", {"--version", "--help"}, {}, false},
        AnswerCase{"other arguments are ignored", {"-x", "a.log", "--help"}, kNoDisplay, true}));

// The manual page is a tour of the window: every caption the window shows is in it.
TEST_F(WindowTest, ManualPageNamesEveryCaption) {
  std::string page = FileText(MANUAL_PAGE);
  ASSERT_FALSE(page.empty()) << MANUAL_PAGE;
  // The page's text as man shows it: roff's escaped hyphen and font changes taken out.
  for (std::size_t at; (at = page.find("\\-")) != std::string::npos;) page.replace(at, 2, "-");
  for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP", "\\&"}) {
    for (std::size_t at; (at = page.find(font)) != std::string::npos;)
      page.erase(at, std::strlen(font));
  }
  TFrmMain& w = Start();
  std::vector<QString> captions;
  for (auto* b : w.findChildren<QPushButton*>()) captions.push_back(b->text());
  for (auto* b : w.findChildren<QCheckBox*>()) captions.push_back(b->text());
  for (auto* l : w.findChildren<QLabel*>()) captions.push_back(l->text());
  ASSERT_GE(captions.size(), 6u + 14u + 15u);
  for (const QString& caption : captions) {
    EXPECT_NE(page.find(caption.toStdString()), std::string::npos)
        << "the manual page does not name \"" << caption.toStdString() << "\"";
  }
  for (const char* file :
       {"Parameters.txt", "Parameters.txt.bak", "LastPath", "/usr/share/doc/trevolo2212/examples",
        "--help", "--version", "BR trevolo2212-report (1),\nthe station report",
        "B trevolo2212-report\ntells how well",
        // who reads which field of a log line
        "3\tTPassCenterDiff\tread past\tread past", "11\tangle, degrees\ttraces 9 and 10",
        "in degrees per block", "40 for bit 0x1000", "opens at the screen's left edge", "SIGTERM",
        "\nThe display gone\n", "inherits SIGINT ignored"}) {
    EXPECT_NE(page.find(file), std::string::npos) << "the manual page does not name " << file;
  }
}

}  // namespace
}  // namespace trevolo
