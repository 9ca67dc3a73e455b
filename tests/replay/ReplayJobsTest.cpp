// trevolo2212-replay at several --jobs on the same logs: its CSV rows (the line numbers and
// hours of the lines that closed the blocks too), its picture, its messages and its status
// are what one thread gives, on the logs of the report's cases (JobsCases.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "JobsCases.h"
#include "RunCommand.h"

namespace trevolo {
namespace {

using testing::FileText;
using testing::JobsCase;
using testing::TempDir;

struct Outcome {
  int status = -1;
  std::string out, err, csv, png;
};

Outcome RunAt(const std::string& jobs, const std::vector<std::string>& logs, const TempDir& dir) {
  const TempDir outputs;
  // A block of 37 lines ends now and then at a file's last line, and often within a file.
  std::vector<std::string> args = {"--jobs", jobs, "-c", "37", "--csv", outputs / "p.csv",
                                   "--png", outputs / "p.png", "--width", "all"};
  args.insert(args.end(), logs.begin(), logs.end());
  const testing::CommandRun run = testing::RunCommand(REPLAY_COMMAND, args, dir);
  return {run.status, run.out, run.err, FileText(outputs / "p.csv"), FileText(outputs / "p.png")};
}

class ReplayJobs : public ::testing::TestWithParam<JobsCase> {};

TEST_P(ReplayJobs, RowsAndPictureAreTheSingleThreadsAtAnyJobs) {
  const JobsCase& c = GetParam();
  const TempDir dir;
  const std::vector<std::string> logs = testing::MakeJobsLogs(c, dir, LOGGEN_COMMAND);
  ASSERT_GE(logs.size(), 2U) << "the case's logs were not made";
  const Outcome one = RunAt("1", logs, dir);
  ASSERT_GT(std::count(one.csv.begin(), one.csv.end(), '\n'), 100) << one.err;
  ASSERT_FALSE(one.png.empty()) << one.err;
  for (const char* jobs : {"2", "4", "8"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const Outcome many = RunAt(jobs, logs, dir);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many.csv, one.csv);
    EXPECT_TRUE(many.png == one.png) << "the pictures differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayJobs, ::testing::ValuesIn(testing::JobsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayJobsOption, RefusesWhatIsNoNumberOfJobs) { testing::ExpectJobsRefused(REPLAY_COMMAND); }

}  // namespace
}  // namespace trevolo
