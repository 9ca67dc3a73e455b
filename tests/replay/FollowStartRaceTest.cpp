// The replay's --follow while a newer log appears as the command starts (StartRace.h): each
// log shows in the CSV by the rows that name it.
#include <gtest/gtest.h>

#include <string>

#include "StartRace.h"

namespace trevolo {
namespace {

using testing::StartRace;

StartRace ReplayRace() {
  StartRace race;
  race.program = REPLAY_COMMAND;
  race.options = {"-c", "5", "--follow", "--csv", "rows.csv"};
  race.output = "rows.csv";
  race.read = [](const testing::TempDir& dir, const std::string& log) {
    return testing::FileText(dir / "rows.csv").find("\n" + log + ",") != std::string::npos;
  };
  return race;
}

// Regression: a newer log made in the first milliseconds of the start was never read.
TEST(FollowFaults, ALogMadeWhileTheCommandStartsIsTaken) {
  testing::ExpectNoStartMisses(ReplayRace(), 200);
}

TEST(FollowFaults, ALogMadeTwoSecondsBeforeTheStartIsNotTaken) {
  EXPECT_EQ(testing::StartsThatTookAnOldLog(ReplayRace(), 5), 0);
}

}  // namespace
}  // namespace trevolo
