/*
 * Pins down the text of a CSV file piece by piece: how numbers are spelled, which file names get
 * quotes, and the header line. The append functions add to a string the caller owns, so each case
 * starts from an empty one and compares all of it. One table fixes the exact spelling of chosen
 * numbers, while a run over random bit patterns shows that no finite value loses precision on the
 * way through text.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "CsvRows.h"

namespace trevolo {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

TEST(CsvRows, NumbersInTheirShortestExactForm) {
  const double inf = std::numeric_limits<double>::infinity();
  const NumberCase cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {100, "100"},
      {0.1, "0.1"},
      {1.8, "1.8"},
      {-2.25, "-2.25"},
      {1402001.5, "1402001.5"},
      {1e16, "1e+16"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::nan(""), "nan"},
      {-std::nan(""), "nan"},
  };
  for (const NumberCase& c : cases) {
    std::string out;
    AppendCsvNumber(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

// Every double reads back bit for bit; random bit patterns reach subnormals and the
// extremes as well as ordinary values.
TEST(CsvRows, EveryFiniteDoubleReadsBackExactly) {
  // The fixed seed gives the same patterns on each run, so a failure can be repeated.
  std::mt19937_64 rng(2212);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const double value = std::bit_cast<double>(rng());
    if (!std::isfinite(value)) continue;
    std::string out;
    AppendCsvNumber(out, value);
    // Bits are compared because -0.0 == 0.0 holds, and a lost sign would pass unseen.
    ASSERT_EQ(std::bit_cast<uint64_t>(std::strtod(out.c_str(), nullptr)),
              std::bit_cast<uint64_t>(value))
        << out;
    ++checked;
  }
  // About one pattern in 2048 is an infinity or a NaN, so roughly 100 of the 200000 are skipped;
  // the bound catches a loop that skips far more.
  EXPECT_GT(checked, 190000);
}

TEST(CsvRows, FileNamesAreQuotedOnlyWhenTheyNeedIt) {
  // A comma, a quote, a line feed or a carriage return calls for quotes, a space or slash does
  // not; inner quotes are doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"a.log", "a.log"},
      {"/data/logs 2023/a.log", "/data/logs 2023/a.log"},
      {"a,b.log", "\"a,b.log\""},
      {"say \"hi\".log", "\"say \"\"hi\"\".log\""},
      {"two\nlines.log", "\"two\nlines.log\""},
      {"cr\r.log", "\"cr\r.log\""},
  };
  for (const auto& [name, text] : cases) {
    std::string out;
    AppendCsvText(out, name);
    EXPECT_EQ(out, text);
  }
}

TEST(CsvRows, HeaderNamesEveryColumn) {
  EXPECT_EQ(CsvHeader(),
            "File,Line,Hour,AvTPassCenter,AvAPeakCenter,AvTPassRim_1,AvAPeakRim_1,AvTPassRim_2,"
            "AvAPeakRim_2,AvEllipseShortAxis_mm,AvPrecessionAngle_Degrees,AvDrivePulseWidth,"
            "PrecessionSpeed,AvPrecessionSpeed,Trace_1,Trace_2,Trace_3,Trace_4,Trace_5,Trace_6,"
            "Trace_7,Trace_8,Trace_9,Trace_10,Trace_11\n");
}

}  // namespace
}  // namespace trevolo
