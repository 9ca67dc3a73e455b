// The report's texts from a report made by hand: the JSON keys the issue names, nulls for
// empty figures, the CSV columns, and the summary's "n/a".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ReportJson.h"
#include "ReportWriters.h"

namespace trevolo::report {
namespace {

// Every stamp in Sample() is an offset from this one, so the expected texts follow by adding
// hours: k0800 + kHour is 09:00, and kHour / 4 more than k0800 is 08:15.
constexpr Millis k0800 = 1673424000000;  // 2023-01-11T08:00:00.000
constexpr Millis kHour = 3600000;

// The JSON as parsed values, its keys in their order: its layout and the spelling of its
// numbers are the JSON library's.
nlohmann::ordered_json Parsed(const std::string& text) {
  // ordered_json compares objects with their keys in sequence, so a key that moved fails the test
  // as surely as a missing one. Text that is not valid JSON throws here and fails the calling
  // test.
  return nlohmann::ordered_json::parse(text);
}

// The figures are set by hand but agree with one another: the 3 h from first to last less the
// half-hour gap give 2.5 h, and 180° at 11.25°/h give a half period of 16 h. Latitude, expected
// rate and deviation stay unset, so the writers' empty forms are met in a filled report too.
StationReport Sample() {
  StationReport r;
  r.station = "hall";
  Figures& f = r.figures;
  f.lines = 7200;
  f.unreadableStamps = 2;
  f.first = k0800;
  // The odd 1500 ms make the last stamp 11:00:01.500, which shows that the milliseconds reach the
  // text.
  f.last = k0800 + 3 * kHour + 1500;
  f.hours = 2.5;
  f.gaps = {{k0800 + kHour, k0800 + kHour + kHour / 2}};
  f.timeBack = {{k0800 + 2 * kHour, 3600}};
  f.driveOff = {{k0800 + kHour / 4, k0800 + 3 * kHour / 4}};
  f.intervals = 2;
  f.rate = Estimate{-11.25, Interval{-11.5, -11}};
  f.halfPeriodHours = 16;
  f.azimuth = Azimuth{-11.25, 0.125, 30, {0.0625, 22.5}};
  f.ellipse.slope = Estimate{0.0004, Interval{0.00035, 0.00045}};
  f.ellipse.theorySlope = 0.0005;
  // 0.0004 / 0.0005 = 0.8, and the slope's interval divided the same way gives 0.7 to 0.9. That
  // interval leaves out 1, in keeping with the contradiction flagged below.
  f.ellipse.slopeRatio = 0.8;
  f.ellipse.slopeRatioCi95 = Interval{0.7, 0.9};
  f.ellipse.contradicts = true;
  f.ellipse.used = SlopeUsed::kFitted;
  f.ellipse.meanAiryDegPerHour = -0.25;
  // The mean rate without the ellipse's share: -11.25 - (-0.25) = -11, with both ends of the
  // interval moved by the same 0.25.
  f.ellipse.correctedRate = Estimate{-11, Interval{-11.25, -10.75}};
  IntervalRow a;
  a.start = k0800;
  a.end = k0800 + kHour;
  a.lines = 2571;
  a.rateDegPerHour = -11.25;
  a.directionDeg = 42.5;
  // The CSV prints just the first number of a Spread, here 12.250; the other two differ from it,
  // so a mix-up would show.
  a.SpreadOf(Quantity::kEllipse) = Spread{12.25, 10, 14};
  a.SpreadOf(Quantity::kACenter) = Spread{180, 170, 190};
  a.SpreadOf(Quantity::kARim1) = Spread{140.5, 130, 150};
  a.SpreadOf(Quantity::kARim2) = Spread{139.5, 130, 150};
  // The .25 is exact in binary and so a tie at the CSV's one decimal; it is expected as 1402000.2,
  // rounded to the even digit.
  a.SpreadOf(Quantity::kTPassCenter) = Spread{1402000.25, 1401900, 1402100};
  a.SpreadOf(Quantity::kDrivePulseWidth) = Spread{15, 10, 30};
  a.SpreadOf(Quantity::kAmplitude) = Spread{95.5, 90, 100};
  a.airyDegPerHour = -0.5;
  a.correctedRateDegPerHour = -10.75;
  IntervalRow b;  // five minutes of a stretch: no rate
  b.start = k0800 + kHour;
  b.end = k0800 + 2 * kHour;
  // At the first row's pace, 3600 s / 2571 lines = 1.4 s a line, 214 lines are about 300 s.
  b.lines = 214;
  b.directionDeg = 31;
  b.SpreadOf(Quantity::kEllipse) = Spread{12, 12, 12};
  r.rows = {a, b};
  return r;
}

TEST(Writers, JsonHoldsTheIssuesKeys) {
  std::ostringstream out;
  WriteReportJson(out, Sample());
  // Looked at in the raw text, since parsing drops the white space around the value.
  EXPECT_EQ(out.str().back(), '\n');
  // The JSON library holds 7200 and 7200.0 equal, so the comparison below would not notice a count
  // written as a floating-point number.
  EXPECT_TRUE(Parsed(out.str())["lines"].is_number_integer());
  EXPECT_EQ(Parsed(out.str()), Parsed(R"({
  "station": "hall",
  "lines": 7200,
  "unreadable_stamps": 2,
  "timezone": "UTC",
  "first": "2023-01-11T08:00:00.000",
  "last": "2023-01-11T11:00:01.500",
  "first_with_offset": "2023-01-11T08:00:00.000+00:00",
  "last_with_offset": "2023-01-11T11:00:01.500+00:00",
  "hours": 2.5,
  "gaps": [
    {"from": "2023-01-11T09:00:00.000", "to": "2023-01-11T09:30:00.000", "hours": 0.5}
  ],
  "time_back": [
    {"at": "2023-01-11T10:00:00.000", "seconds": 3600}
  ],
  "drive_off": [
    {"from": "2023-01-11T08:15:00.000", "to": "2023-01-11T08:45:00.000", "hours": 0.5}
  ],
  "intervals": 2,
  "rate_deg_per_hour": {"value": -11.25, "ci95": [-11.5, -11]},
  "expected_deg_per_hour": null,
  "deviation_percent": null,
  "half_period_hours": 16,
  "azimuth": {"r0_deg_per_hour": -11.25, "relative_amplitude": 0.125, "phase_deg": 30, "fourfold": {"relative_amplitude": 0.0625, "phase_deg": 22.5}},
  "ellipse": {
    "slope_deg_per_hour_per_mm2": {"value": 0.0004, "ci95": [0.00035, 0.00045]},
    "theory_slope_deg_per_hour_per_mm2": 0.0005,
    "theory_slope_ci95": null,
    "slope_ratio": 0.8,
    "slope_ratio_ci95": [0.7, 0.9],
    "slope_contradicts_theory": true,
    "slope_used": "fitted",
    "mean_airy_deg_per_hour": -0.25,
    "corrected_rate_deg_per_hour": {"value": -11, "ci95": [-11.25, -10.75]},
    "corrected_deviation_percent": null,
    "corrected_deviation_ci95_percent": null
  }
}
)"));
}

// Empty has several forms, each pinned here: counts and hours are 0, lists are [], the rate stays
// an object with null members, and the azimuth is null as a whole. A reader can thus rely on every
// key being there.
TEST(Writers, JsonOfNothingIsNull) {
  std::ostringstream out;
  WriteReportJson(out, StationReport{});
  EXPECT_EQ(out.str().back(), '\n');
  EXPECT_EQ(Parsed(out.str()), Parsed(R"({
  "station": "",
  "lines": 0,
  "unreadable_stamps": 0,
  "timezone": "UTC",
  "first": null,
  "last": null,
  "first_with_offset": null,
  "last_with_offset": null,
  "hours": 0,
  "gaps": [],
  "time_back": [],
  "drive_off": [],
  "intervals": 0,
  "rate_deg_per_hour": {"value": null, "ci95": null},
  "expected_deg_per_hour": null,
  "deviation_percent": null,
  "half_period_hours": null,
  "azimuth": null,
  "ellipse": {
    "slope_deg_per_hour_per_mm2": null,
    "theory_slope_deg_per_hour_per_mm2": null,
    "theory_slope_ci95": null,
    "slope_ratio": null,
    "slope_ratio_ci95": null,
    "slope_contradicts_theory": false,
    "slope_used": null,
    "mean_airy_deg_per_hour": null,
    "corrected_rate_deg_per_hour": null,
    "corrected_deviation_percent": null,
    "corrected_deviation_ci95_percent": null
  }
}
)"));
}

// Compared as exact text, so the number of decimals in each column is part of the test. The second
// row has no rate, and the eight commas after 12.000 keep its eight empty columns in place under
// the header.
TEST(Writers, CsvRowPerIntervalWithEmptyRate) {
  std::ostringstream out;
  WriteIntervalCsv(out, Sample());
  EXPECT_EQ(out.str(),
            "start,end,lines,rate_deg_per_hour,direction_deg,ellipse_mm,a_center,a_rim_1,a_rim_2,"
            "t_pass_center,drive_pulse_width,amplitude_mm,airy_deg_per_hour,"
            "corrected_rate_deg_per_hour\n"
            "2023-01-11T08:00:00.000+00:00,2023-01-11T09:00:00.000+00:00,2571,-11.2500,42.50,"
            "12.250,180.000,140.500,139.500,1402000.2,15.00,95.500,-0.5000,-10.7500\n"
            "2023-01-11T09:00:00.000+00:00,2023-01-11T10:00:00.000+00:00,214,,31.00,12.000,,,,,,,,"
            "\n");
}

// Looks for single lines rather than the whole text, so other lines of the summary can change
// without breaking it.
TEST(Writers, SummarySaysNotAvailable) {
  std::ostringstream empty, full;
  WriteSummary(empty, StationReport{});
  EXPECT_NE(empty.str().find("Mean rate:    n/a"), std::string::npos) << empty.str();
  EXPECT_NE(empty.str().find("Half period:  n/a"), std::string::npos) << empty.str();
  StationReport withLatitude = Sample();
  withLatitude.figures.latitudeDeg = 48;
  withLatitude.figures.expectedDegPerHour = 11.25;
  // Zero is a value, not an absence: it must be printed as 0.00 %, not as n/a.
  withLatitude.figures.deviationPercent = 0;
  WriteSummary(full, withLatitude);
  // rfind from position 0 can match only at the very start, so this asks that the summary begins
  // with the station's name.
  EXPECT_EQ(full.str().rfind("Station hall: The plane turned ", 0), 0u) << full.str();
  EXPECT_NE(full.str().find("Mean rate:    -11.2500 deg/h (95 %: -11.5000 to -11.0000)"),
            std::string::npos)
      << full.str();
  EXPECT_NE(full.str().find("deviation 0.00 %"), std::string::npos) << full.str();
  // The speeds are compared without their sign: (11 - 11.25) / 11.25 = -2.2222 %. The interval's
  // ends change places: 10.75 gives the low end, -4.4444 %, and 11.25 the high end, 0.
  withLatitude.figures.ellipse.correctedDeviationPercent = -2.2222;
  withLatitude.figures.ellipse.correctedDeviationCi95 = Interval{-4.4444, 0};
  std::ostringstream corrected;
  WriteSummary(corrected, withLatitude);
  EXPECT_NE(corrected.str().find("Ellipse:      fitted 0.0004 (95 %: 0.00035 to 0.00045); Airy's "
                                 "0.0005, ratio 0.800 (95 %: 0.700 to 0.900) deg/h per mm2"),
            std::string::npos)
      << corrected.str();
  EXPECT_NE(
      corrected.str().find("Corrected:    by the fitted slope: ellipse's share -0.2500 deg/h, "
                           "without it -11.0000 deg/h (95 %: -11.2500 to -10.7500); "
                           "deviation -2.22 % (95 %: -4.44 to 0.00 %)"),
      std::string::npos)
      << corrected.str();
  EXPECT_NE(corrected.str().find("Check:        the fitted slope contradicts Airy's for the given "
                                 "length (ratio 0.800 (95 %: 0.700 to 0.900)): the fitted slope is "
                                 "used.\n"),
            std::string::npos)
      << corrected.str();
  // The empty report has neither a fitted nor a theoretical slope, so the line must give the
  // reason beside its n/a.
  EXPECT_NE(empty.str().find("Corrected:    not taken out (no slope fitted and no --length): "
                             "ellipse's share n/a, without it n/a"),
            std::string::npos)
      << empty.str();
  EXPECT_NE(empty.str().find("Ellipse:      not fitted (the ellipse does not vary enough apart "
                             "from the swing's direction)\n"),
            std::string::npos)
      << empty.str();
}

}  // namespace
}  // namespace trevolo::report
