// Writes a synthetic pendulum log: a time stamp "dd.mm.yy hh:mm:ss.zzz", a marker
// character, one unused character and eleven comma-separated integers per line, with a
// marker line ("*" in column 22) now and then, as a measuring station writes them.
//
//   trevolo2212-loggen LINES [SEED] [START_HOUR]   writes to standard output
//   trevolo2212-loggen --hours H [OPTION...]       a pendulum of known truth (PendulumLog.cpp)
//
// The same arguments always give the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

// Picks one of two generators from the first argument: one starting with "--" goes to
// PendulumMain, while a plain number runs the loop in main. That loop keeps a clock, a plane
// angle, an ellipse value and a drive state, moves them on line by line and formats each line from
// them. All noise comes from one seeded generator, so the order of the draws is part of the
// output: a draw added, dropped or moved changes the lines after it. Text gathers in one string
// that is written out in large blocks.
int PendulumMain(int argc, char** argv);

namespace {

// What --help prints; the manual page (trevolo2212-loggen(1)) says what each option does.
constexpr const char* kUsage =
    "usage: %1$s LINES [SEED] [START_HOUR]\n"
    "       %1$s --hours H [OPTION]...\n"
    "\n"
    "With LINES: that many lines of a lively recording to standard output.\n"
    "With --hours: a pendulum of known truth. Its options:\n"
    "  --hours H                        hours of recording (24)\n"
    "  --rate R                         r0 in degrees an hour (11.18)\n"
    "  --a A, --theta0 DEG              direction dependence r0 (1 + a cos 2(θ - θ0))\n"
    "  --a4 A4, --theta4 DEG            a fourfold term a4 cos 4(θ - θ4)\n"
    "  --airy K                         the ellipse turns the plane by K · amplitude · short axis\n"
    "  --amplitude MEAN:SWING:PERIOD_H  amplitude in mm, a slow wave (95 when not given)\n"
    "  --short-axis MEAN:SWING:PERIOD_H whole short axis in mm, signed, a slow wave\n"
    "  --tied-axis SWING:PHASE_DEG      short axis SWING cos 2(θ - PHASE) instead\n"
    "  --start-angle DEG                the plane's first direction (40)\n"
    "  --noise DEG                      reading noise of the angle (0)\n"
    "  --period MS                      milliseconds between lines (1400)\n"
    "  --pause AT:LENGTH                no line for LENGTH hours from hour AT (repeatable)\n"
    "  --back AT:SECONDS                the clock set back at hour AT (repeatable)\n"
    "  --drive-off AT:LENGTH            no drive pulses for LENGTH hours (repeatable)\n"
    "  --half                           angle from 0 to 179\n"
    "  --start YYYY-MM-DDTHH:MM:SS      the clock at the first line (2023-01-11T08:00:00)\n"
    "  --timezone ZONE                  the clock keeps ZONE's local time (UTC)\n"
    "  --seed N                         seed of the random numbers (1)\n"
    "  --per-day DIR                    a file per day, DIR/YYYY-MM-DD.log (DIR must exist)\n"
    "  --truth FILE                     what a report must find\n"
    "  --help                           this text\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    // The text is itself the format string, with %1$s taking the program name twice, so a literal
    // percent sign in it would have to be doubled.
    std::printf(kUsage, argv[0]);
    // printf may only fill the buffer; the flush makes a failed write show in the exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // The test of the first character guards the second: an empty argument ends at index 0, so index
  // 1 is not read.
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') return PendulumMain(argc, argv);
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s LINES [SEED] [START_HOUR]\n", argv[0]);
    return 2;
  }
  // atoll gives 0 for text that is no number, which leads to no lines and exit code 0.
  const long long lines = std::atoll(argv[1]);
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
  // An hour past the day wraps, so 30 starts at 06:00.
  const int startHour = argc > 3 ? std::atoi(argv[3]) % 24 : 8;
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);

  std::string out;
  out.reserve(1 << 20);
  // One swing record every 1.4 s; the swing plane turns slowly and the drive switches.
  long long millis = static_cast<long long>(startHour) * 3600 * 1000;
  // Printed as day % 28 + 1, so 10 gives 11.01.23; after the 28th the date returns to 01.01.23.
  int day = 10;
  double angle = 40.0 + (seed % 90);
  double ellipse = 12.0;
  int drive = 0x100;
  char buf[256];
  for (long long n = 0; n < lines; ++n) {
    // One subtraction is enough because a step is at most 1406 ms; the remainder carries into the
    // new day.
    if (millis >= 24LL * 3600 * 1000) {
      millis -= 24LL * 3600 * 1000;
      ++day;
    }
    const int h = static_cast<int>(millis / 3600000);
    const int m = static_cast<int>(millis / 60000 % 60);
    const int s = static_cast<int>(millis / 1000 % 60);
    const int ms = static_cast<int>(millis % 1000);
    int len =
        std::snprintf(buf, sizeof buf, "%02d.01.23 %02d:%02d:%02d.%03d", day % 28 + 1, h, m, s, ms);
    // First true at n = 500, then every 997 lines. Such a line draws no random numbers and leaves
    // angle and ellipse as they were.
    if (n % 997 == 500) {
      // The station notes changes of its drive in marker lines.
      drive = (drive == 0x100) ? 0x300 : (drive == 0x300 ? 0x1100 : 0x100);
      len += std::snprintf(buf + len, sizeof buf - len, "* drive %04X\n", drive);
    } else {
      // About 0.004 degrees per 1.403 s on average, so roughly 10 degrees an hour.
      angle += 0.004 + 0.002 * noise(rng);
      if (angle >= 360.0) angle -= 360.0;
      ellipse += 0.05 * noise(rng);
      // Keeps the random walk between 2 and 30, however long the recording.
      ellipse = std::fmin(std::fmax(ellipse, 2.0), 30.0);
      // With drive 0x100, n = 0 gives 0x105, written as 261, and n = 1 gives 0x101, written as
      // 257.
      const int status = 0x0001 | drive | (n % 3 == 0 ? 0x0004 : 0);
      const long tCenter = std::lround(1402000 + 900 * std::sin(n / 5000.0) + 60 * noise(rng));
      const long tDiff = std::lround(30 * noise(rng));
      const int aCenter = static_cast<int>(std::lround(180 + 10 * noise(rng))) & 0xFF;
      // The two rim times shift by opposite amounts and, noise aside, add up to 1402000: at 90
      // degrees they are 352500 and 1049500.
      const long tRim1 =
          std::lround(350500 + 2000 * std::sin(angle * M_PI / 180) + 40 * noise(rng));
      // Dividing by 90 instead of 180 doubles the angle, so the value repeats every half turn:
      // about 165 at 0 degrees and 115 at 90, with aRim2 the other way round. The mask keeps it
      // within one byte.
      const int aRim1 =
          static_cast<int>(std::lround(140 + 25 * std::cos(angle * M_PI / 90) + 5 * noise(rng))) &
          0xFF;
      const long tRim2 =
          std::lround(1051500 - 2000 * std::sin(angle * M_PI / 180) + 40 * noise(rng));
      const int aRim2 =
          static_cast<int>(std::lround(140 - 25 * std::cos(angle * M_PI / 90) + 5 * noise(rng))) &
          0xFF;
      const int ampRim = static_cast<int>(std::lround(95 + 2 * noise(rng)));
      // The angle is rounded before the modulo, so 359.7 becomes 360 and is written as 0.
      len +=
          std::snprintf(buf + len, sizeof buf - len, "  %d,%ld,%ld,%d,%ld,%d,%ld,%d,%d,%ld,%ld\n",
                        status, tCenter, tDiff, aCenter, tRim1, aRim1, tRim2, aRim2, ampRim,
                        std::lround(ellipse), std::lround(angle) % 360);
    }
    out.append(buf, static_cast<std::size_t>(len));
    // A line is shorter than the 256 bytes of buf, so flushing 512 bytes early keeps the string
    // within its reserved size.
    if (out.size() > (1 << 20) - 512) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
    // Steps run from 1400 to 1406 ms, and marker lines take up time too.
    millis += 1400 + (n % 7);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The stream's error flag stays set, so a write that failed inside the loop is still seen here.
  return std::ferror(stdout) ? 1 : 0;
}
