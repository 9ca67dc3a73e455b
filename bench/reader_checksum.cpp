// The parse limit's checksum line (ChecksumLine.h) from what the station's reader gives the
// report: the logs through ReadLog with the station's stamp form, as the report reads them.
// Held against parse_limit by the test Bench.ParseLimitReadsWhatTheReaderReads.
//
//   reader_checksum LOG...
#include <sys/stat.h>

#include <cstdio>
#include <exception>

#include "ChecksumLine.h"
#include "LogReader.h"
#include "StampFormat.h"

namespace {

class ChecksumSink : public trevolo::LineSink {
 public:
  explicit ChecksumSink(bench::Checksum& sum) : sum_(sum) {}
  void Line(const trevolo::DataLine& line) override {
    ++sum_.lines;
    ++linesOfFile_;
    if (line.moment) {
      sum_.Stamp(*line.moment);
    } else {
      ++sum_.unreadStamps;
    }
    const trevolo::LineValues& v = line.values;
    auto whole = [](double value) { return static_cast<int64_t>(value); };
    sum_.Kept({v.Status, whole(v.TPassCenter), v.APeakCenter, whole(v.TPassRim_1), v.APeakRim_1,
               whole(v.TPassRim_2), v.APeakRim_2, whole(v.AmplitudeFromRim_mm),
               whole(v.EllipseShortAxis_mm), whole(v.PrecessionAngle_Degrees)});
  }
  // The reader counts the marker lines among a file's lines; the sink never sees them.
  void FileEnd(int32_t lineCount) override {
    sum_.markers += static_cast<uint64_t>(lineCount) - linesOfFile_;
    linesOfFile_ = 0;
  }

 private:
  bench::Checksum& sum_;
  uint64_t linesOfFile_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LogsGiven(argc, argv)) return 2;
  bench::Checksum sum;
  ChecksumSink sink(sum);
  const trevolo::StampFormat stations;
  try {
    for (int i = 1; i < argc; ++i) {
      trevolo::LogState state;
      trevolo::ReadLog(argv[i], state, sink, {.format = &stations});
      struct stat st;
      if (stat(argv[i], &st) == 0) sum.bytes += static_cast<uint64_t>(st.st_size);
      ++sum.files;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::puts(sum.Line().c_str());
  return 0;
}
