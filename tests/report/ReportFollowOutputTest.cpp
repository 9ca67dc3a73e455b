// A followed station whose outputs cannot be written: a disk that is full, a folder or a file
// that may not be written. The watch goes on, every alarm with it; the output alarm begins
// and ends; the earlier outputs stay whole and no fresh file is left beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ReportFollowTestSupport.h"
#include "RunCommand.h"
#include "SettingsTestSupport.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

namespace fs = std::filesystem;

using testing::Append;
using testing::CommandRun;
using testing::Count;
using testing::DataLines;
using testing::FileText;
using testing::Join;
using testing::JsonLines;
using testing::PendulumLines;
using testing::RunningReport;
using testing::TempDir;
using testing::WaitFor;
using testing::Words;

// The alarm command of these tests: one line per event, what TREVOLO_ALARM and
// TREVOLO_MESSAGE hold.
const char* const kHook =
    "printf '%s|%s\\n' \"$TREVOLO_ALARM\" \"$TREVOLO_MESSAGE\" >>\"$HOOK_LOG\"";

// The fresh files (NAME.tmp-XXXXXX) in `folder`, by name.
std::string FreshFilesIn(const std::string& folder) {
  std::string names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) names += name + " ";
  }
  return names.empty() ? "none" : names;
}

// What the hook heard, one TREVOLO_ALARM per line it wrote; `sorted`, for commands started
// one after the other, which may still append out of order.
std::string HookAlarms(const std::string& path, bool sorted = false) {
  std::istringstream in(FileText(path));
  std::vector<std::string> alarms;
  for (std::string line; std::getline(in, line);) alarms.push_back(line.substr(0, line.find('|')));
  if (sorted) std::sort(alarms.begin(), alarms.end());
  std::string text;
  for (const std::string& alarm : alarms) text += " " + alarm;
  return text;
}

// Waits for `what` on the report's standard error; what was missed goes into `seen`.
bool Said(const RunningReport& report, const std::string& what, std::string& seen) {
  if (WaitFor([&] { return report.Errors().find(what) != std::string::npos; })) return true;
  seen += "never said \"" + what + "\"; ";
  return false;
}

// An hour ago, by the machine's clock: a log silent for that long.
void MakeOld(const std::string& path) {
  const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), old, 0);
}

// The outputs on a small disk that is full from the start, the log silent for an hour: the
// silence alarm is raised and its command runs all the same; the output alarm begins, goes
// on through the rewrites that fail, and ends once the disk has room again, though no line
// came since. The CSV then holds what a plain run writes, and no fresh file was left on the
// disk.
TEST(ReportFollowOutput, AFullDiskRaisesTheOutputAlarmAndTheWatchGoesOn) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 3 --rate 11.18");
  dir.Write("a.log", Join(lines, 0, 3000));
  MakeOld(dir / "a.log");
  fs::create_directory(dir / "out");
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::MountSmallDisk(dir / "out", "256k");
    const int filler = testing::FillDisk(dir / "out");
    ::setenv("HOOK_LOG", (dir / "hook.txt").c_str(), 1);
    // The JSON lies on the roomy disk: each of its lines counts says that a rewrite came,
    // and the CSV's was tried before it.
    RunningReport report({"--follow", "--every", "1", "--silence", "60", "--csv", "out/r.csv",
                          "--json", "r.json", "--on-alarm", kHook, "a.log"},
                         dir);
    std::string seen;
    Said(report, "trevolo2212-report: out/r.csv: no space left on device\n", seen);
    Said(report, "trevolo2212-report: alarm silence: no data line for 60.0 minutes", seen);
    Said(report,
         "trevolo2212-report: alarm output: out/r.csv cannot be written (no space left "
         "on device)\n",
         seen);
    if (!WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, 3000); })) {
      seen += "no JSON at the catch-up; ";
    }
    Append(dir / "a.log", Join(lines, 3000, 4500));
    if (!WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, 4500); })) {
      seen += "the JSON did not keep up; ";
    }
    seen += "while full: " + FreshFilesIn(dir / "out") + "; ";
    ::close(filler);
    ::unlink((dir / "out/filler").c_str());
    // The log is silent again: the CSV is tried again all the same, at the pace of --every.
    Said(report, "trevolo2212-report: resumed output: out/r.csv written again\n", seen);
    Append(dir / "a.log", Join(lines, 4500, 6000));
    if (!WaitFor([&] { return JsonLines(dir / "r.json") == DataLines(lines, 6000); })) {
      seen += "the JSON did not take the last lines; ";
    }
    WaitFor([&] { return Count(FileText(dir / "hook.txt"), "\n") >= 4; });
    const CommandRun followed = report.Stop(SIGTERM);
    seen += "status " + std::to_string(followed.status) + "; said " +
            std::to_string(Count(followed.err, "out/r.csv: no space left on device\n")) +
            " time(s); after: " + FreshFilesIn(dir / "out") + "; hook:";
    seen += HookAlarms(dir / "hook.txt", true);
    TempDir plainDir;
    plainDir.Write("a.log", Join(lines, 0, 6000));
    const CommandRun plain =
        testing::RunCommand(REPORT_COMMAND, {"--csv", "r.csv", "a.log"}, plainDir);
    seen += FileText(dir / "out/r.csv") == FileText(plainDir / "r.csv") && plain.status == 0
                ? "; the CSV as a plain run's"
                : "; the CSV differs from a plain run's";
    return seen;
  });
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  // Silence and output begin at the catch-up; the silence ends with the first new line,
  // the output once the disk has room.
  EXPECT_EQ(outcome.text,
            "while full: none; status 0; said 1 time(s); after: none; hook: output resumed "
            "resumed silence; the CSV as a plain run's")
      << outcome.text;
}

// Run by a user whom file modes bind: a metrics folder that may not be written at the
// start is said, raises the output alarm, and the run follows; made writable, the metrics
// are written and the alarm ends. Then the JSON's folder is made read-only mid-run, and the
// JSON itself too: the rewrites fail, the earlier JSON stays whole, no fresh file is left.
TEST(ReportFollowOutput, AFolderThatMayNotBeWrittenIsAFailedRewrite) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 3 --rate 11.18");
  dir.Write("a.log", Join(lines, 0, 3000));
  // The station's writer is that user too.
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir / "a.log", fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                    fs::perms::others_exec));
  TempDir bin;
  fs::permissions(bin.path(), fs::perms::owner_all | fs::perms::others_read |
                                  fs::perms::others_exec | fs::perms::group_read |
                                  fs::perms::group_exec);
  const std::string command = bin / "trevolo2212-report";
  fs::copy_file(REPORT_COMMAND, command);
  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::BecomeUnprivileged();
    fs::create_directory(dir / "metrics");
    fs::create_directory(dir / "out");
    fs::permissions(dir / "metrics", fs::perms::owner_read | fs::perms::owner_exec);
    testing::RequireWriteRefused(dir / "metrics");
    ::setenv("HOOK_LOG", (dir / "hook.txt").c_str(), 1);
    TempDir streams;
    const pid_t pid =
        testing::SpawnCommand(command,
                              {"--follow", "--every", "1", "--metrics", "metrics/r.prom", "--json",
                               "out/r.json", "--on-alarm", kHook, "a.log"},
                              dir, streams / "out", streams / "err");
    const auto errors = [&] { return FileText(streams / "err"); };
    const auto said = [&](const std::string& what) {
      return WaitFor([&] { return errors().find(what) != std::string::npos; });
    };
    std::string seen;
    if (!said("trevolo2212-report: metrics/r.prom: permission denied\n")) seen += "no refusal; ";
    if (!said("alarm output: metrics/r.prom cannot be written (permission denied)\n")) {
      seen += "no alarm; ";
    }
    if (!WaitFor([&] { return JsonLines(dir / "out/r.json") == DataLines(lines, 3000); })) {
      seen += "no JSON; ";
    }
    fs::permissions(dir / "metrics", fs::perms::owner_all);
    Append(dir / "a.log", Join(lines, 3000, 4000));
    if (!said("resumed output: metrics/r.prom written again\n")) seen += "no end; ";
    seen += fs::exists(dir / "metrics/r.prom") ? "metrics written; " : "no metrics; ";

    // Mid-run: a folder made read-only keeps a file that may be written rewritten in place;
    // a file made read-only there too is a failed rewrite, and the earlier one stays.
    fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec);
    Append(dir / "a.log", Join(lines, 4000, 4500));
    if (!WaitFor([&] { return JsonLines(dir / "out/r.json") == DataLines(lines, 4500); })) {
      seen += "the JSON in a read-only folder was not rewritten; ";
    }
    fs::permissions(dir / "out/r.json", fs::perms::owner_read);
    Append(dir / "a.log", Join(lines, 4500, 5000));
    if (!said("trevolo2212-report: out/r.json: permission denied\n")) seen += "no refusal; ";
    seen += JsonLines(dir / "out/r.json") == DataLines(lines, 4500) ? "earlier JSON whole; "
                                                                    : "JSON changed; ";
    seen += "fresh files: " + FreshFilesIn(dir / "out") + "; ";
    fs::permissions(dir / "out/r.json", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir / "out", fs::perms::owner_all);
    Append(dir / "a.log", Join(lines, 5000, 6000));
    if (!said("resumed output: out/r.json written again\n")) seen += "no second end; ";
    WaitFor([&] { return Count(FileText(dir / "hook.txt"), "\n") >= 4; });
    ::kill(pid, SIGTERM);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    seen += "status " + std::to_string(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1) +
            "; fresh files after: " + FreshFilesIn(dir / "out") + " " +
            FreshFilesIn(dir / "metrics") + "; hook:";
    seen += HookAlarms(dir / "hook.txt");
    seen += JsonLines(dir / "out/r.json") == DataLines(lines, 6000) ? "; JSON of every line"
                                                                    : "; JSON behind";
    return seen;
  });
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text,
            "metrics written; earlier JSON whole; fresh files: none; status 0; fresh files "
            "after: none none; hook: output resumed output resumed; JSON of every line")
      << outcome.text;
}

// A plain run still ends at an output that cannot be written, as documented.
TEST(ReportFollowOutput, APlainRunStillEndsAtAFailedWrite) {
  TempDir dir;
  const std::vector<std::string> lines = PendulumLines(dir, "--hours 1 --rate 11.18");
  dir.Write("a.log", Join(lines, 0, lines.size()));
  const CommandRun plain =
      testing::RunCommand(REPORT_COMMAND, {"--station", "hall", "--metrics", "/dev/full", "a.log"}, dir);
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.err, "trevolo2212-report: /dev/full: no space left on device\n");
}

}  // namespace
}  // namespace trevolo
