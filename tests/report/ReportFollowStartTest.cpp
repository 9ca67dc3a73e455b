// The report's --follow while a newer log appears as the command starts (StartRace.h): each
// log shows in the CSV by the interval it fills, b.log 09:00 and c.log 10:00, once that
// interval closed.
#include <gtest/gtest.h>

#include <string>

#include "StartRace.h"

namespace trevolo {
namespace {

using testing::StartRace;

StartRace ReportRace() {
  StartRace race;
  race.program = REPORT_COMMAND;
  race.options = {"--follow", "--csv", "r.csv"};
  race.output = "r.csv";
  race.read = [](const testing::TempDir& dir, const std::string& log) {
    const std::string hour = log == "b.log" ? "09" : "10";
    return testing::FileText(dir / "r.csv").find("\n2023-01-11T" + hour + ":00:00.000+00:00,") !=
           std::string::npos;
  };
  return race;
}

// Regression: a newer log made in the first milliseconds of the start was never read.
TEST(ReportFollow, ALogMadeWhileTheCommandStartsIsTaken) {
  testing::ExpectNoStartMisses(ReportRace(), 200);
}

TEST(ReportFollow, ALogMadeTwoSecondsBeforeTheStartIsNotTaken) {
  EXPECT_EQ(testing::StartsThatTookAnOldLog(ReportRace(), 5), 0);
}

}  // namespace
}  // namespace trevolo
