// A pendulum of known truth for the station report's tests: the swing plane turns by
// dθ/dt = r0 (1 + a cos 2(θ − θ0)), integrated in closed form, so the true angle of every
// line is known exactly; the log holds it as the station writes it (reading noise, whole
// degrees, 0-359 or 0-179), with pauses, clocks set back and a file per day if asked.
//
// Without --per-day the log goes to standard output; with it, into DIR/YYYY-MM-DD.log by
// the date of each stamp. --truth writes what a report must find, one figure a line:
//   lines N            data lines written
//   turned_deg X       true angle turned within the stretches (between pauses and clocks
//                      set back), from the first to the last line of each
//   hours X            time those stretches cover
//   rate X             turned_deg / hours
//   gap FROM TO        a pause: stamps (ms since 1970 of the station's clock, in its zone
//                      with --timezone) of the lines
//                      before and after it
//   back AT SECONDS    the clock went back at the line stamped AT
// and, with the ellipse's options:
//   airy_deg X         of turned_deg, the part the ellipse turned
//   corrected_rate X   (turned_deg - airy_deg) / hours
//   k X                as given with --airy
// The options are in PendulumOptions.h.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CivilDate.h"
#include "EllipsePlane.h"
#include "PendulumOptions.h"

using loggen::ParsePendulumOptions;
using loggen::PendulumOptions;
using trevolo::CivilDate;
using trevolo::DateOfDay;
using trevolo::DayOfMillis;

namespace {

// θ(t) in closed form. With φ = θ − θ0 and tan ψ = √((1−a)/(1+a)) tan φ (same quadrant,
// continued through the turns), ψ advances uniformly at r0 √(1 − a²); so the mean rate over
// whole turns is r0 √(1 − a²).
class Plane {
 public:
  Plane(const PendulumOptions& o)
      : a_(o.a),
        theta0_(o.theta0 * M_PI / 180),
        omega_(o.rate * M_PI / 180 / 3600000.0 * std::sqrt(1 - o.a * o.a)) {
    const double phi = o.startAngle * M_PI / 180 - theta0_;
    psi0_ =
        phi +
        std::remainder(
            std::atan2(std::sqrt(1 - a_) * std::sin(phi), std::sqrt(1 + a_) * std::cos(phi)) - phi,
            2 * M_PI);
  }
  // Degrees, continuous, `ms` after the start.
  double At(double ms) const {
    const double psi = psi0_ + omega_ * ms;
    const double phi =
        psi +
        std::remainder(
            std::atan2(std::sqrt(1 + a_) * std::sin(psi), std::sqrt(1 - a_) * std::cos(psi)) - psi,
            2 * M_PI);
    return (theta0_ + phi) * 180 / M_PI;
  }

 private:
  double a_, theta0_, omega_, psi0_ = 0;
};

std::string Stamp(int64_t ms) {
  const int64_t days = DayOfMillis(ms);
  const int64_t inDay = ms - days * 86400000;
  const CivilDate date = DateOfDay(days);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%02d %02d:%02d:%02d.%03d", date.day, date.month,
                date.year % 100, static_cast<int>(inDay / 3600000),
                static_cast<int>(inDay / 60000 % 60), static_cast<int>(inDay / 1000 % 60),
                static_cast<int>(inDay % 1000));
  return buf;
}

// Where the lines go: standard output, or a file per day of the stamps.
class Output {
 public:
  explicit Output(std::string dir) : dir_(std::move(dir)) {}
  ~Output() {
    if (file_ && file_ != stdout) std::fclose(file_);
  }
  bool Write(const std::string& stamp, const std::string& line) {
    if (dir_.empty()) {
      file_ = stdout;
    } else {
      const std::string name = dir_ + "/20" + stamp.substr(6, 2) + "-" + stamp.substr(3, 2) + "-" +
                               stamp.substr(0, 2) + ".log";
      if (name != name_) {
        if (file_) std::fclose(file_);
        file_ = std::fopen(name.c_str(), opened_.insert(name).second ? "w" : "a");
        name_ = name;
        if (!file_) {
          // A folder that is missing or not writable: said, not just an exit status.
          std::fprintf(stderr, "trevolo2212-loggen: %s: %s\n", name.c_str(), std::strerror(errno));
          return false;
        }
      }
    }
    return std::fputs(line.c_str(), file_) >= 0;
  }

 private:
  std::string dir_, name_;
  std::FILE* file_ = nullptr;
  std::set<std::string> opened_;
};

struct Truth {
  int64_t lines = 0;
  double turned = 0, ms = 0, airy = 0;
  std::vector<std::pair<int64_t, int64_t>> gaps;
  std::vector<std::pair<int64_t, double>> backs;
};

// The amplitude and short axis as the ellipse's options give them, when they do.
struct Written {
  std::optional<double> amplitude, shortAxis;
};

std::string DataLine(const std::string& stamp, int written, int64_t n, std::mt19937_64& rng,
                     double& ellipse, bool driveOff, const Written& given) {
  std::normal_distribution<double> noise(0.0, 1.0);
  ellipse = std::fmin(std::fmax(ellipse + 0.05 * noise(rng), 2.0), 30.0);
  const int drive = driveOff ? 0 : n % 5000 < 2500 ? 0x100 : 0x300;
  const double centre = driveOff ? 120 : 180;
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s  %d,%ld,%ld,%d,%ld,%d,%ld,%d,%d,%ld,%d\n", stamp.c_str(),
                0x0001 | drive, std::lround(1402000 + 60 * noise(rng)),
                std::lround(30 * noise(rng)),
                static_cast<int>(std::lround(centre + 10 * noise(rng))) & 0xFF,
                std::lround(350500 + 40 * noise(rng)),
                static_cast<int>(std::lround(140 + 5 * noise(rng))) & 0xFF,
                std::lround(1051500 + 40 * noise(rng)),
                static_cast<int>(std::lround(140 + 5 * noise(rng))) & 0xFF,
                static_cast<int>(given.amplitude ? std::lround(*given.amplitude)
                                                 : std::lround(95 + 2 * noise(rng))),
                std::lround(given.shortAxis.value_or(ellipse)), written);
  return buf;
}

bool WriteTruth(const std::string& name, const Truth& t, const loggen::EllipseOptions& e) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "lines %lld\nturned_deg %.9f\nhours %.9f\nrate %.9f\n",
               static_cast<long long>(t.lines), t.turned, t.ms / 3600000.0,
               t.ms > 0 ? t.turned / (t.ms / 3600000.0) : 0.0);
  for (const auto& [from, to] : t.gaps) {
    std::fprintf(f, "gap %lld %lld\n", static_cast<long long>(from), static_cast<long long>(to));
  }
  for (const auto& [at, seconds] : t.backs) {
    std::fprintf(f, "back %lld %.3f\n", static_cast<long long>(at), seconds);
  }
  if (e.Any()) {
    const double hours = t.ms / 3600000.0;
    std::fprintf(f, "airy_deg %.9f\ncorrected_rate %.9f\nk %.12g\n", t.airy,
                 hours > 0 ? (t.turned - t.airy) / hours : 0.0, e.airy);
  }
  return std::fclose(f) == 0;
}

}  // namespace

int PendulumMain(int argc, char** argv) {
  PendulumOptions o;
  if (!ParsePendulumOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s --hours H [--rate R] [--a A] [--theta0 DEG] ... "
                 "(see trevolo2212-loggen(1))\n",
                 argv[0]);
    return 2;
  }
  const Plane plane(o);
  const bool withEllipse = o.ellipse.Any();
  loggen::EllipsePlane ellipsePlane(o.rate, o.a, o.theta0, o.startAngle, o.ellipse);
  std::mt19937_64 rng(o.seed);
  std::normal_distribution<double> reading(0.0, 1.0);
  Output out(o.perDay);
  Truth truth;
  const double endMs = o.hours * 3600000.0;
  std::size_t nextPause = 0, nextBack = 0;
  int64_t offset = 0;       // the station's clock minus the true time
  bool stretch = false;     // a stretch is going on
  double stretchStart = 0;  // its first line's true time and angle
  double stretchAngle = 0, lastAngle = 0, lastMs = 0;
  double stretchAiry = 0, lastAiry = 0;  // the part the ellipse turned, at the same lines
  int64_t lastStamp = 0;
  double ellipse = 12;
  // The station's clock at a true time: the zone's local time, looked up once per stretch of
  // one offset.
  trevolo::ZoneStretch zoneStretch;
  auto clockAt = [&](int64_t trueMs) {
    if (!o.zone) return trueMs;
    if (trueMs < zoneStretch.begin || trueMs >= zoneStretch.end)
      zoneStretch = o.zone->StretchAt(trueMs);
    return trueMs + zoneStretch.offsetMs;
  };
  auto endStretch = [&] {
    if (stretch) {
      truth.turned += lastAngle - stretchAngle;
      truth.ms += lastMs - stretchStart;
      truth.airy += lastAiry - stretchAiry;
    }
    stretch = false;
  };
  bool pausedBefore = false, backBefore = false;
  for (int64_t n = 0, t = 0; t < endMs; ++n, t += o.period + n % 7) {
    while (nextPause < o.pauses.size() && t >= o.pauses[nextPause].first * 3600000.0) {
      t += static_cast<int64_t>(o.pauses[nextPause++].second * 3600000.0);
      pausedBefore = true;
    }
    while (nextBack < o.backs.size() && t >= o.backs[nextBack].first * 3600000.0) {
      offset -= static_cast<int64_t>(o.backs[nextBack++].second * 1000.0);
      backBefore = true;
    }
    if (t >= endMs) break;
    const int64_t stampMs = clockAt(o.startMs + t) + offset;
    const std::string stamp = Stamp(stampMs);
    if (n % 997 == 500) {  // a marker line now and then, as the station writes
      if (!out.Write(stamp, stamp + "* drive\n")) return 1;
      continue;
    }
    const double angle =
        withEllipse ? ellipsePlane.At(static_cast<double>(t)) : plane.At(static_cast<double>(t));
    Written given;
    if (withEllipse) {
      if (o.ellipse.amplitude.given)
        given.amplitude = ellipsePlane.Amplitude(static_cast<double>(t));
      if (o.ellipse.shortAxis.given || o.ellipse.tied) given.shortAxis = ellipsePlane.ShortAxis();
    }
    double written = std::floor(angle + o.noise * reading(rng) + 0.5);
    written = std::fmod(written, o.half ? 180.0 : 360.0);
    if (written < 0) written += o.half ? 180.0 : 360.0;
    if (stretch && (pausedBefore || backBefore)) {
      if (pausedBefore) truth.gaps.push_back({lastStamp, stampMs});
      if (backBefore)
        truth.backs.push_back({stampMs, static_cast<double>(lastStamp - stampMs) / 1000});
      endStretch();
    }
    pausedBefore = backBefore = false;
    if (!stretch) {
      stretch = true;
      stretchStart = static_cast<double>(t);
      stretchAngle = angle;
      stretchAiry = ellipsePlane.AiryTurned();
    }
    lastAngle = angle;
    lastAiry = ellipsePlane.AiryTurned();
    lastMs = static_cast<double>(t);
    lastStamp = stampMs;
    ++truth.lines;
    bool driveOff = false;
    for (const auto& [at, length] : o.driveOff) {
      driveOff = driveOff || (t >= at * 3600000.0 && t < (at + length) * 3600000.0);
    }
    if (!out.Write(stamp,
                   DataLine(stamp, static_cast<int>(written), n, rng, ellipse, driveOff, given)))
      return 1;
  }
  endStretch();
  if (std::fflush(stdout) != 0) return 1;
  return o.truth.empty() || WriteTruth(o.truth, truth, o.ellipse) ? 0 : 1;
}
