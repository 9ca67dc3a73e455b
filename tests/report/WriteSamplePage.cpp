// Writes the page of a synthetic station report, for the browser test and the page's
// benchmark, until the report command itself can be run on generated logs.
//   report_page_sample OUT.html [--rows N] [--interval MINUTES] [--no-latitude]
//                      [--backwards] [--empty] [--century] [--reload SECONDS]
// --century: the station's clock goes back a hundred years in the middle (a stamp "01.01.00"
// after "31.12.99", both read as 20yy), so Foucault's line spans millions of degrees.
// --reload: the page of a followed station, which reads itself anew every SECONDS.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "IoError.h"
#include "ReportPage.h"
#include "SyntheticReport.h"

namespace {

// The first half of the rows a hundred years later: the clock goes back by a century.
void CenturyBack(trevolo::report::StationReport& report) {
  constexpr trevolo::report::Millis kCentury = 36524LL * 86'400'000;
  const std::size_t half = report.rows.size() / 2;
  for (std::size_t i = 0; i < half; ++i) {
    report.rows[i].start += kCentury;
    report.rows[i].end += kCentury;
  }
  auto& f = report.figures;
  if (f.first) *f.first += kCentury;
  for (auto& gap : f.gaps) {
    gap.from += kCentury;
    gap.to += kCentury;
  }
  f.timeBack = {{report.rows[half].start, static_cast<double>(kCentury) / 1000}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: report_page_sample OUT.html [--rows N] [--interval MINUTES] "
                 "[--no-latitude] [--backwards] [--empty] [--century] [--reload SECONDS]\n";
    return 2;
  }
  trevolo::testing::SyntheticOptions options;
  bool empty = false;
  bool century = false;
  std::optional<int> reloadSeconds;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rows" && i + 1 < argc) {
      options.rows = std::atoll(argv[++i]);
    } else if (arg == "--interval" && i + 1 < argc) {
      options.intervalMinutes = std::atoll(argv[++i]);
    } else if (arg == "--no-latitude") {
      options.latitude = false;
    } else if (arg == "--backwards") {
      options.sign = -1;
    } else if (arg == "--empty") {
      empty = true;
    } else if (arg == "--century") {
      century = true;
    } else if (arg == "--reload" && i + 1 < argc) {
      reloadSeconds = std::atoi(argv[++i]);
    } else {
      std::cerr << "report_page_sample: unknown argument " << arg << "\n";
      return 2;
    }
  }
  try {
    auto report =
        empty ? trevolo::report::StationReport{} : trevolo::testing::SyntheticReport(options);
    if (century) CenturyBack(report);
    const auto library = trevolo::report::ReadChartLibrary();
    std::ofstream out(argv[1], std::ios::binary);
    trevolo::report::WriteReportPage(out, report, library.script, library.style, reloadSeconds);
    out.close();
    if (!out) {
      std::cerr << "report_page_sample: cannot write " << argv[1] << "\n";
      return 1;
    }
  } catch (const trevolo::IoError& e) {
    std::cerr << "report_page_sample: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
