// Writes the page of a synthetic station report, for the browser test and the page's
// benchmark, until the report command itself can be run on generated logs.
//   report_page_sample OUT.html [--rows N] [--interval MINUTES] [--no-latitude]
//                      [--backwards] [--empty]
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "IoError.h"
#include "ReportPage.h"
#include "SyntheticReport.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: report_page_sample OUT.html [--rows N] [--interval MINUTES] "
                 "[--no-latitude] [--backwards] [--empty]\n";
    return 2;
  }
  trevolo::testing::SyntheticOptions options;
  bool empty = false;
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
    } else {
      std::cerr << "report_page_sample: unknown argument " << arg << "\n";
      return 2;
    }
  }
  try {
    const auto report =
        empty ? trevolo::report::StationReport{} : trevolo::testing::SyntheticReport(options);
    const auto library = trevolo::report::ReadChartLibrary();
    std::ofstream out(argv[1], std::ios::binary);
    trevolo::report::WriteReportPage(out, report, library.script, library.style);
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
