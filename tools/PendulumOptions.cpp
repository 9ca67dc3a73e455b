/*
 * Turns the command line into a PendulumOptions. getopt_long gives each long option a character
 * code and leaves its argument in the global optarg; the main switch handles the general options
 * and passes any other code to a helper that fills the ellipse's part. Parsing stops with false at
 * the first value refused, and the options may then be partly filled. The start time is moved into
 * the zone only after the loop, so --timezone may come before or after --start.
 */
#include "PendulumOptions.h"

#include <getopt.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CivilDate.h"

namespace loggen {

using trevolo::DayNumber;
using trevolo::IsValidDate;

namespace {

// Both numbers must be there: "5:2" gives 5 and 2, while "5" alone fails with the first already
// stored.
bool Pair(const char* text, std::pair<double, double>& out) {
  return std::sscanf(text, "%lf:%lf", &out.first, &out.second) == 2;
}

// Takes mean:swing:period in hours. The period must be above zero because Wave::At divides by it.
// "95:3:12" swings about 95 and reaches 98 after three hours, a quarter of the period.
bool WaveOf(const char* text, loggen::Wave& w) {
  w.given =
      std::sscanf(text, "%lf:%lf:%lf", &w.mean, &w.swing, &w.periodHours) == 3 && w.periodHours > 0;
  return w.given;
}

// Reads optarg, so it must run before the next getopt_long call.
bool EllipseOption(int c, PendulumOptions& o) {
  loggen::EllipseOptions& e = o.ellipse;
  std::pair<double, double> pair;
  switch (c) {
    case '4':
      e.a4 = std::atof(optarg);
      return true;
    case '5':
      e.theta4 = std::atof(optarg);
      return true;
    case 'k':
      e.airy = std::atof(optarg);
      return true;
    case 'N':
      e.axisNoise = std::atof(optarg);
      return e.axisNoise >= 0;
    case 'A':
      return WaveOf(optarg, e.amplitude);
    case 'X':
      return WaveOf(optarg, e.shortAxis);
    case 'Y':
      if (!Pair(optarg, pair)) return false;
      // Set only once both numbers are read. EllipsePlane looks at this flag first, so a tied axis
      // overrides a short-axis wave. "2:30" gives 2 mm at 30 degrees and -2 mm at 120.
      e.tied = true;
      e.tiedSwing = pair.first;
      e.tiedPhase = pair.second;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Options not given keep what `o` held on entry. A repeated one replaces the earlier value, except
// pauses, clock set-backs and drive-off spans, which add up.
bool ParsePendulumOptions(int argc, char** argv, PendulumOptions& o) {
  static const option kOptions[] = {{"hours", required_argument, nullptr, 'h'},
                                    {"rate", required_argument, nullptr, 'r'},
                                    {"a", required_argument, nullptr, 'a'},
                                    {"theta0", required_argument, nullptr, 't'},
                                    {"start-angle", required_argument, nullptr, 'g'},
                                    {"noise", required_argument, nullptr, 'n'},
                                    {"period", required_argument, nullptr, 'p'},
                                    {"pause", required_argument, nullptr, 'P'},
                                    {"back", required_argument, nullptr, 'B'},
                                    {"half", no_argument, nullptr, 'H'},
                                    {"start", required_argument, nullptr, 's'},
                                    {"seed", required_argument, nullptr, 'S'},
                                    {"per-day", required_argument, nullptr, 'd'},
                                    {"truth", required_argument, nullptr, 'T'},
                                    {"drive-off", required_argument, nullptr, 'D'},
                                    {"a4", required_argument, nullptr, '4'},
                                    {"theta4", required_argument, nullptr, '5'},
                                    {"airy", required_argument, nullptr, 'k'},
                                    {"amplitude", required_argument, nullptr, 'A'},
                                    {"short-axis", required_argument, nullptr, 'X'},
                                    {"tied-axis", required_argument, nullptr, 'Y'},
                                    {"axis-noise", required_argument, nullptr, 'N'},
                                    {"timezone", required_argument, nullptr, 'z'},
                                    {nullptr, 0, nullptr, 0}};
  int c;
  std::pair<double, double> pair;
  int y, mo, d, h, mi, s;
  while ((c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
    switch (c) {
      case 'h':
        o.hours = std::atof(optarg);
        break;
      case 'r':
        o.rate = std::atof(optarg);
        break;
      case 'a':
        o.a = std::atof(optarg);
        break;
      case 't':
        o.theta0 = std::atof(optarg);
        break;
      case 'g':
        o.startAngle = std::atof(optarg);
        break;
      case 'n':
        o.noise = std::atof(optarg);
        break;
      case 'p':
        o.period = std::atol(optarg);
        break;
      case 'P':
        if (!Pair(optarg, pair)) return false;
        // PendulumMain walks this list with one index, so pauses take effect in the order given:
        // an earlier hour listed after a later one waits for it. "5:2" skips two hours at hour 5.
        o.pauses.push_back(pair);
        break;
      case 'B':
        if (!Pair(optarg, pair)) return false;
        // Hour and seconds, also taken in the order given.
        o.backs.push_back(pair);
        break;
      case 'H':
        o.half = true;
        break;
      case 's':
        if (std::sscanf(optarg, "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
        // The signs are checked before the casts, which would turn a negative number into a large
        // unsigned one.
        if (mo < 1 || d < 1 || !IsValidDate(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)))
          return false;
        // Days to hours, minutes, then milliseconds: day number 1 at 01:30:05 gives 1530 minutes,
        // so 91805000.
        o.startMs =
            ((DayNumber(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 24 + h) * 60 +
             mi) *
                60000 +
            int64_t{s} * 1000;
        break;
      case 'S':
        o.seed = static_cast<unsigned>(std::atol(optarg));
        break;
      case 'd':
        o.perDay = optarg;
        break;
      case 'T':
        o.truth = optarg;
        break;
      case 'z':
        try {
          o.zone = trevolo::StationZone::Named(optarg);
        } catch (const trevolo::UnknownZone& e) {
          std::fprintf(stderr, "%s\n", e.what());
          return false;
        }
        break;
      case 'D':
        if (!Pair(optarg, pair)) return false;
        o.driveOff.push_back(pair);
        break;
      default:
        // An unknown option or a missing argument comes here too, as '?', and is refused.
        if (!EllipseOption(c, o)) return false;
    }
  }
  // The start as the zone's clock shows it, the first time it does.
  if (o.zone) o.startMs = o.zone->Read(o.startMs).first;
  // Words left over after the options are refused. The closed form takes the root of 1 − a², so a
  // must stay within ±1; 0.6 makes the mean rate 0.8 of r0.
  return optind == argc && o.period > 0 && std::fabs(o.a) < 1;
}

}  // namespace loggen
