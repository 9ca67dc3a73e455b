// trevolo2212-report at several --jobs on the same logs: every byte it writes (the summary,
// the CSV, the JSON, the metrics, the page, its messages and its status) is what one thread
// gives, over file borders with pauses, a clock set back, the angle's wrap, intervals over
// midnight, drive outages, files that cannot be read, an empty file and many small files.
// It runs in a loop in the tests of the threads (see tests/report/CMakeLists.txt).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobsCases.h"
#include "RunCommand.h"

namespace trevolo {
namespace {

using testing::FileText;
using testing::JobsCase;
using testing::TempDir;

// Everything one run leaves: its outputs, its words and its status.
struct Outcome {
  int status = -1;
  std::string out, err, csv, json, metrics, page;
};

// The page without the minute it was made in ("Made by ... on 2027-01-04 12:05 UTC"): the
// one byte that is the clock's, not the logs'.
std::string WithoutMadeTime(std::string page) {
  const std::size_t made = page.find("<p class=\"made\">Made by ");
  const std::size_t utc = page.find(" UTC from ", made);
  // "YYYY-MM-DD HH:MM" stands right before " UTC".
  if (made != std::string::npos && utc != std::string::npos && utc >= made + 16)
    page.replace(utc - 16, 16, "(time)");
  return page;
}

Outcome RunAt(const std::string& jobs, const std::vector<std::string>& logs, const JobsCase& c,
              const TempDir& dir) {
  const TempDir outputs;
  std::vector<std::string> args = {"--jobs", jobs, "--latitude", "48", "--station", "hall",
                                   "--csv", outputs / "r.csv", "--json", outputs / "r.json",
                                   "--metrics", outputs / "r.prom", "--html", outputs / "r.html"};
  args.insert(args.end(), c.reportOptions.begin(), c.reportOptions.end());
  args.insert(args.end(), logs.begin(), logs.end());
  const testing::CommandRun run = testing::RunCommand(REPORT_COMMAND, args, dir);
  return {run.status,          run.out,
          run.err,             FileText(outputs / "r.csv"),
          FileText(outputs / "r.json"), FileText(outputs / "r.prom"),
          WithoutMadeTime(FileText(outputs / "r.html"))};
}

class ReportJobs : public ::testing::TestWithParam<JobsCase> {};

TEST_P(ReportJobs, EveryOutputIsTheSingleThreadsAtAnyJobs) {
  const JobsCase& c = GetParam();
  const TempDir dir;
  const std::vector<std::string> logs = testing::MakeJobsLogs(c, dir, LOGGEN_PATH);
  ASSERT_GE(logs.size(), 2U) << "the case's logs were not made";
  const Outcome one = RunAt("1", logs, c, dir);
  // The case holds what it is about: lines read, rows written, its feature found.
  ASSERT_NE(one.out.find("Lines:"), std::string::npos) << one.out << one.err;
  ASSERT_GT(std::count(one.csv.begin(), one.csv.end(), '\n'), 2) << one.err;
  ASSERT_NE(one.page.find(" on (time) UTC from "), std::string::npos);
  EXPECT_NE(one.out.find(c.summaryShows), std::string::npos) << one.out;
  EXPECT_EQ(one.status, c.between.empty() || c.between == std::vector<std::string>{"empty"} ? 0 : 1)
      << one.err;
  for (const char* jobs : {"2", "4", "8"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const Outcome many = RunAt(jobs, logs, c, dir);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many.csv, one.csv);
    EXPECT_EQ(many.json, one.json);
    EXPECT_EQ(many.metrics, one.metrics);
    EXPECT_EQ(many.page, one.page);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportJobs, ::testing::ValuesIn(testing::JobsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReportJobsOption, RefusesWhatIsNoNumberOfJobs) { testing::ExpectJobsRefused(REPORT_COMMAND); }

}  // namespace
}  // namespace trevolo
