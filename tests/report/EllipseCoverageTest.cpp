// How often the ellipse's intervals hold the truth, over seeds of small-ellipse logs like a
// real station's: a short axis about 1 mm varying by one to three mm over hours, logged in
// whole mm; amplitude about 100 mm; lengths from 10 to 28 m; latitude 48. Every log is read
// at --interval 10, 60 and 240, with and without --length, in-process through the engine.
// Seeds 1 to 20 for every kind of log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "EllipseFit.h"
#include "Foucault.h"
#include "ReportWriters.h"
#include "StationAnalysis.h"
#include "TruthLog.h"

namespace trevolo::report {
namespace {

using testing::TempDir;
using testing::Truth;

constexpr int kSeeds = 20;
constexpr double kLatitude = 48;
const int kIntervals[] = {10, 60, 240};

struct LogKind {
  const char* name;
  double hours;
  double axisNoise;    // mm, before the whole-mm rounding; 0: a steady reader
  bool constant;       // the ellipse never changes
  bool halfAxis;       // the station logs half the short axis
  bool withoutLength;  // also read without --length
};

const LogKind kKinds[] = {
    {"week, reader noise", 168, 0.5, false, false, true},
    {"week, steady reader", 168, 0, false, false, true},
    {"two days, reader noise", 48, 0.5, false, false, true},
    {"two days, steady reader", 48, 0, false, false, true},
    {"two days, constant ellipse", 48, 0.5, true, false, false},
    // A livelier ellipse at 10 to 14 m: a small one over two days leaves the fit too weak to
    // tell a half axis from Airy's slope, and nothing can then say that it is one.
    {"week, half axis logged", 168, 0.5, false, true, false},
};

// A fraction in [0, 1) that differs from seed to seed.
double Spread(int seed, double step) {
  const double x = seed * step;
  return x - std::floor(x);
}

double LengthOf(const LogKind& kind, int seed) {
  const double lengths[] = {10, 14, 20, 28};
  return kind.halfAxis ? 10 + 2 * (seed % 3) : lengths[seed % 4];
}

std::string Options(const LogKind& kind, int seed) {
  const double k = TheorySlope(LengthOf(kind, seed));
  const double mean = 0.6 + 0.8 * Spread(seed, 0.618);
  const double swing = kind.constant   ? 0
                       : kind.halfAxis ? 2.5 + 1.5 * Spread(seed, 0.414)
                                       : 0.8 + 0.7 * Spread(seed, 0.414);
  const double period = 2 + 6 * Spread(seed, 0.732);
  std::ostringstream o;
  // Logged half an axis, it is half the whole one that turns the plane: twice the slope.
  o << "--hours " << kind.hours << " --rate " << FoucaultRate(kLatitude) << " --a 0.03 --theta0 "
    << (seed * 37) % 180 << " --start-angle " << (seed * 53) % 180 << " --noise 1 --seed " << seed
    << " --airy " << (kind.halfAxis ? 2 * k : k) << " --amplitude 100:" << (kind.constant ? 0 : 5)
    << ":7.3 --short-axis " << mean << ":" << swing << ":" << period;
  if (kind.axisNoise > 0) o << " --axis-noise " << kind.axisNoise;
  return o.str();
}

struct Tally {
  int runs = 0, held = 0;          // the corrected rate's interval against the truth
  int slopes = 0, slopesHeld = 0;  // the fitted slope's against the k written
  int contradictions = 0, hinted = 0;
  std::vector<double> widths, ratios;  // corrected over raw half width; slope ratios
};

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Half(const Estimate& e) {
  return (e.ci95->high - e.ci95->low) / 2;
}

// One reading of one log into its row of the table.
void Count(Tally& t, const StationReport& report, const Truth& truth, const LogKind& kind,
           bool length) {
  const Ellipse& e = report.figures.ellipse;
  // Nothing is swapped in silently: without a fitted slope and a length nothing is taken out.
  if (!e.slope && !length) {
    EXPECT_EQ(e.used, SlopeUsed::kNone);
    EXPECT_FALSE(e.correctedRate.has_value());
  }
  if (e.slope) {
    ++t.slopes;
    t.slopesHeld += e.slope->ci95->low <= truth.k && truth.k <= e.slope->ci95->high;
  }
  if (e.slopeRatio) t.ratios.push_back(*e.slopeRatio);
  if (e.contradicts) {
    ++t.contradictions;
    std::ostringstream summary;
    WriteSummary(summary, report);
    t.hinted += summary.str().find("Does the station log the half axis?") != std::string::npos;
  }
  if (!e.correctedRate) return;
  ++t.runs;
  t.held += e.correctedRate->ci95->low <= truth.correctedRate &&
            truth.correctedRate <= e.correctedRate->ci95->high;
  const double width = Half(*e.correctedRate) / Half(*report.figures.rate);
  t.widths.push_back(width);
  // Where the reader's noise dithers the rounding, the length's slope costs the rate little.
  if (length && !e.contradicts && kind.axisNoise > 0) {
    EXPECT_LE(width, 2.0) << kind.name;
  }
}

TEST(EllipseCoverage, IntervalsHoldTheTruthOverSeeds) {
  std::map<std::string, Tally> rows;
  std::vector<std::string> order;
  for (const LogKind& kind : kKinds) {
    for (int seed = 1; seed <= kSeeds; ++seed) {
      TempDir dir;
      std::vector<std::string> logs;
      const Truth truth = testing::WritePendulum(dir, Options(kind, seed), logs);
      for (const bool length : {true, false}) {
        if (!length && !kind.withoutLength) continue;
        std::optional<double> corrected;
        for (const int interval : kIntervals) {
          ReportSettings settings;
          settings.latitude = kLatitude;
          settings.intervalMinutes = interval;
          if (length) settings.lengthMetres = LengthOf(kind, seed);
          const StationReport report = AnalyseLogs(logs, settings);
          const std::string row = std::string(kind.name) + ", --interval " +
                                  std::to_string(interval) + (length ? ", --length" : "");
          if (rows.find(row) == rows.end()) order.push_back(row);
          Count(rows[row], report, truth, kind, length);
          // The fit's resolution is its own: the rows' length does not move it.
          const auto& c = report.figures.ellipse.correctedRate;
          if (c && corrected) {
            EXPECT_NEAR(c->value, *corrected, Half(*c)) << row;
          }
          if (c && !corrected) corrected = c->value;
        }
      }
    }
  }
  int runs = 0, held = 0;
  std::printf("%-58s %5s %9s %9s %8s %8s %7s\n", "case", "runs", "rate held", "k held", "width",
              "ratio", "contra");
  for (const std::string& name : order) {
    const Tally& t = rows[name];
    runs += t.runs;
    held += t.held;
    std::printf("%-58s %5d %4d/%-4d %4d/%-4d %8.2f %8.3f %3d/%-3d\n", name.c_str(), t.runs, t.held,
                t.runs, t.slopesHeld, t.slopes, Median(t.widths), Median(t.ratios),
                t.contradictions, t.runs);
    if (t.runs > 0) {
      EXPECT_GE(t.held, 0.8 * t.runs) << name;
    }
    if (t.slopes > 0) {
      EXPECT_GE(t.slopesHeld, 0.8 * t.slopes) << name;
    }
    if (name.find("half axis") != std::string::npos) {
      EXPECT_EQ(t.hinted, t.contradictions) << name;
    }
  }
  std::printf("pooled: %d of %d (%.1f %%)\n", held, runs, 100.0 * held / runs);
  EXPECT_GE(runs, 400);
  EXPECT_GE(held, 0.92 * runs);
}

}  // namespace
}  // namespace trevolo::report
