// trevolo2212-report's zone from the outside: --timezone, else the environment's TZ in its
// forms (a name, ":" before it, a path into the zoneinfo folder, empty for UTC); a zone the
// tzdata does not hold is wrong usage, from either. The JSON names the zone and gives the
// first and last stamps with their offset, the CSV's rows carry it, the metrics' times are
// true Unix times.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "RunCommand.h"
#include "TruthLog.h"

namespace trevolo {
namespace {

using testing::CommandRun;
using testing::FileText;
using testing::TempDir;
using Words = std::vector<std::string>;

// TZ as the case sets it (none: unset) for the commands the test starts, restored after.
class EnvironmentZone {
 public:
  explicit EnvironmentZone(const std::optional<std::string>& tz) {
    if (const char* was = ::getenv("TZ")) was_ = was;
    if (tz) {
      ::setenv("TZ", tz->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  ~EnvironmentZone() {
    if (was_) {
      ::setenv("TZ", was_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }

 private:
  std::optional<std::string> was_;
};

struct ZoneRunCase {
  const char* name;
  std::optional<std::string> tz;
  Words zoneArgs;
  int status;
  const char* zone;   // the JSON's "timezone"
  const char* first;  // the JSON's "first_with_offset"
  const char* err;    // standard error where the run is refused
};

void PrintTo(const ZoneRunCase& c, std::ostream* os) {
  *os << c.name;
}

class ReportZones : public ::testing::TestWithParam<ZoneRunCase> {};

// Summer time in Berlin: the log's first stamp, 12:00 local, is 10:00 UTC.
TEST_P(ReportZones, TakesTheZoneFromTheOptionOrTheEnvironment) {
  const ZoneRunCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir, "--hours 2 --timezone Europe/Berlin --start 2023-07-01T12:00:00",
                         logs);
  const EnvironmentZone tz(c.tz);
  Words args = c.zoneArgs;
  for (const char* a :
       {"--station", "hall", "--json", "r.json", "--csv", "r.csv", "--metrics", "r.prom"})
    args.push_back(a);
  args.push_back("pendulum.log");
  const CommandRun run = testing::RunCommand(REPORT_COMMAND, args, dir);
  ASSERT_EQ(run.status, c.status) << run.err;
  if (c.status != 0) {
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
    return;
  }
  const std::string json = FileText(dir / "r.json");
  EXPECT_NE(json.find(std::string("\"timezone\": \"") + c.zone + "\""), std::string::npos) << json;
  EXPECT_NE(json.find(std::string("\"first_with_offset\": \"") + c.first + "\""), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"first\": \"2023-07-01T12:00:00.000\""), std::string::npos) << json;
  const std::string offset = std::string(c.first).substr(23);
  EXPECT_NE(
      FileText(dir / "r.csv")
          .find("\n2023-07-01T12:00:00.000" + offset + ",2023-07-01T13:00:00.000" + offset + ","),
      std::string::npos)
      << FileText(dir / "r.csv");
  // The interval 12:00 to 13:00 of the station's clock ends at 13:00 local, true time.
  const int64_t endUnix = std::string(c.zone) == "Europe/Berlin" ? 1688209200 : 1688216400;
  EXPECT_NE(
      FileText(dir / "r.prom")
          .find("\ntrevolo_last_interval_end_timestamp_seconds{station=\"hall\"} " +
                std::to_string(endUnix) + "\n"),
      std::string::npos)
      << FileText(dir / "r.prom");
}

constexpr char kBerlinFirst[] = "2023-07-01T12:00:00.000+02:00";
constexpr char kUtcFirst[] = "2023-07-01T12:00:00.000+00:00";

INSTANTIATE_TEST_SUITE_P(
    Report, ReportZones,
    ::testing::Values(
        ZoneRunCase{"TheOption",
                    "UTC",
                    {"--timezone", "Europe/Berlin"},
                    0,
                    "Europe/Berlin",
                    kBerlinFirst,
                    ""},
        ZoneRunCase{"TheEnvironment", "Europe/Berlin", {}, 0, "Europe/Berlin", kBerlinFirst, ""},
        ZoneRunCase{
            "TheEnvironmentWithAColon", ":Europe/Berlin", {}, 0, "Europe/Berlin", kBerlinFirst, ""},
        ZoneRunCase{"TheEnvironmentAsAPath",
                    "/usr/share/zoneinfo/Europe/Berlin",
                    {},
                    0,
                    "Europe/Berlin",
                    kBerlinFirst,
                    ""},
        ZoneRunCase{"AnEmptyEnvironmentIsUtc", "", {}, 0, "UTC", kUtcFirst, ""},
        ZoneRunCase{"TheOptionOverTheEnvironment",
                    "Asia/Kolkata",
                    {"--timezone", "UTC"},
                    0,
                    "UTC",
                    kUtcFirst,
                    ""},
        ZoneRunCase{"AnUnknownOption",
                    "UTC",
                    {"--timezone", "Europe/Atlantis"},
                    2,
                    "",
                    "",
                    "trevolo2212-report: invalid time zone 'Europe/Atlantis' for --timezone: no "
                    "time zone \"Europe/Atlantis\" in the system's tzdata\n"},
        ZoneRunCase{"AnUnknownEnvironment",
                    "Mars/Olympus",
                    {},
                    2,
                    "",
                    "",
                    "trevolo2212-report: the environment's TZ=\"Mars/Olympus\" names no time "
                    "zone of the system's tzdata; name a zone with --timezone\n"},
        ZoneRunCase{"AnUnknownEnvironmentButAnOption",
                    "Mars/Olympus",
                    {"--timezone", "UTC"},
                    0,
                    "UTC",
                    kUtcFirst,
                    ""}));

}  // namespace
}  // namespace trevolo
