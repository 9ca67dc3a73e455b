// How the report keeps a long record's rows small: the chunked list they live in, the
// missing values held in the size of the value, and the rows of an analysis that is asked
// for its report part way and reads on, against one that reads everything at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChunkedList.h"
#include "ReportWriters.h"
#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using testing::TempDir;

static_assert(std::random_access_iterator<ChunkedList<int>::const_iterator>);
static_assert(std::random_access_iterator<ChunkedList<int>::iterator>);

TEST(ChunkedRows, IndexIterateAndCopyAcrossChunks) {
  // Chunks of four: the items run over the borders of several.
  ChunkedList<int, 4> list;
  EXPECT_TRUE(list.empty());
  for (int k = 0; k < 11; ++k) list.push_back(k * 10);
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list.front(), 0);
  EXPECT_EQ(list.back(), 100);
  for (std::size_t k = 0; k < list.size(); ++k) EXPECT_EQ(list[k], static_cast<int>(k) * 10);
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()),
            (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_EQ(std::vector<int>(std::make_reverse_iterator(list.end()),
                             std::make_reverse_iterator(list.begin()))
                .front(),
            100);
  EXPECT_EQ(list.end() - list.begin(), 11);
  EXPECT_EQ(list.begin()[7], 70);
  EXPECT_THROW(list.at(11), std::out_of_range);

  // A copy is its own: changing it leaves the original as it was.
  ChunkedList<int, 4> copy = list;
  for (int& v : copy) v += 1;
  EXPECT_EQ(copy[10], 101);
  EXPECT_EQ(list[10], 100);
  copy = ChunkedList<int, 4>{7, 8};
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[1], 8);
  EXPECT_EQ((ChunkedList<int, 4>(std::vector<int>{1, 2, 3, 4, 5}).back()), 5);
}

TEST(ChunkedRows, MissingIsNoValueANanIsOne) {
  MaybeNumber none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(std::optional<double>(none), std::nullopt);
  EXPECT_EQ(none.value_or(3.5), 3.5);

  const struct {
    const char* name;
    double value;
  } cases[] = {
      {"zero", 0.0},
      {"negative zero", -0.0},
      {"infinity", std::numeric_limits<double>::infinity()},
      {"the default NaN", std::numeric_limits<double>::quiet_NaN()},
      // The very bits that stand for "missing": stored, they read as a NaN all the same.
      {"the missing bits", std::bit_cast<double>(kMissingBits)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MaybeNumber held = c.value;
    ASSERT_TRUE(held.has_value());
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(*held));
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(*held), std::bit_cast<uint64_t>(c.value));
    }
    held.reset();
    EXPECT_FALSE(held.has_value());
  }

  MaybeSpread spread = Spread{2.5, 1, 4};
  ASSERT_TRUE(spread);
  spread->max = 9;
  EXPECT_EQ(std::optional<Spread>(spread)->max, 9);
  spread = Spread{std::bit_cast<double>(kMissingBits), 1, 4};
  EXPECT_TRUE(spread.has_value());
  spread = std::optional<Spread>();
  EXPECT_FALSE(spread.has_value());
  EXPECT_EQ(Maybe<Millis>(), std::nullopt);
  EXPECT_EQ(*Maybe<Millis>(Millis{0}), 0);
}

std::string CsvOf(const StationReport& report) {
  std::ostringstream csv;
  WriteIntervalCsv(csv, report);
  return csv.str();
}

TEST(ChunkedRows, AReportPartWayLeavesTheReadingAsItWas) {
  // Nine days of ten-minute rows: more than a chunk of them.
  TempDir dir;
  std::vector<std::string> logs;
  testing::WritePendulum(dir,
                         "--hours 216 --start 2023-01-11T08:07:00 --noise 1 --short-axis 1:2:11 "
                         "--pause 100:2 --back 150:1800 --per-day " + dir.path(),
                         logs);
  ASSERT_GE(logs.size(), 4u);
  ReportSettings settings;
  settings.intervalMinutes = 10;
  settings.latitude = 48;
  settings.lengthMetres = 67;
  const StationReport whole = AnalyseLogs(logs, settings);
  ASSERT_GT(whole.rows.size(), 1024u);

  StationAnalysis analysis(settings);
  std::vector<std::string> earlier;
  for (std::size_t k = 0; k < logs.size(); ++k) {
    analysis.ReadLog(logs[k]);
    if (k + 1 == logs.size() / 2) {
      earlier.push_back(CsvOf(analysis.Result()));
      earlier.push_back(CsvOf(analysis.Result()));
    }
  }
  // Asked twice, the same; read on, the whole record's rows; done, the same again.
  EXPECT_EQ(earlier[0], earlier[1]);
  EXPECT_LT(earlier[0].size(), CsvOf(whole).size());
  EXPECT_EQ(CsvOf(analysis.Result()), CsvOf(whole));
  const StationReport finished = analysis.Finish();
  EXPECT_EQ(CsvOf(finished), CsvOf(whole));
  EXPECT_EQ(finished.figures.ellipse.slope.has_value(), whole.figures.ellipse.slope.has_value());
  ASSERT_TRUE(whole.figures.rate);
  EXPECT_EQ(finished.figures.rate->value, whole.figures.rate->value);
}

}  // namespace
}  // namespace trevolo::report
