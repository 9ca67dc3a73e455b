// The common line's fast reading against the careful one on arbitrary bytes. Each input line
// (LF-separated) is a stamp (its first 21 bytes, read in order by a run of stamps and each on
// its own) and its fields (the rest, read at once with the input's following bytes left in
// memory behind them, and carefully). Any difference aborts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "CommonFields.h"
#include "LineLayout.h"
#include "StampFormat.h"

namespace {

using namespace trevolo;

bool Same(const LineValues& a, const LineValues& b) {
  return a.Status == b.Status && a.TPassCenter == b.TPassCenter && a.APeakCenter == b.APeakCenter &&
         a.TPassRim_1 == b.TPassRim_1 && a.APeakRim_1 == b.APeakRim_1 &&
         a.TPassRim_2 == b.TPassRim_2 && a.APeakRim_2 == b.APeakRim_2 &&
         a.AmplitudeFromRim_mm == b.AmplitudeFromRim_mm &&
         a.EllipseShortAxis_mm == b.EllipseShortAxis_mm &&
         a.PrecessionAngle_Degrees == b.PrecessionAngle_Degrees &&
         a.DrivePulseWidth == b.DrivePulseWidth;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The input's own bytes follow each line in memory, as the next lines follow in the reader's
  // buffer; the tail is padded so that every line has its read-ahead.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.append(kLineReadAhead, '9');
  const StampFormat station;
  StampRun run;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t end = std::min(text.find('\n', at), size);
    const std::string_view line = std::string_view(text).substr(at, std::min(end - at, kMaxLogLine));
    const std::string_view stamp = line.substr(0, 21);
    if (run.Read(station, stamp) != station.Read(stamp)) std::abort();
    const std::string_view fields = line.size() > 23 ? line.substr(23) : line.substr(line.size());
    LineValues careful, fast, copied;
    ReadLineFields(fields, careful);
    const bool common = ReadCommonFields(fields, fast);
    if (common != ReadCommonFieldsCopied(fields, copied)) std::abort();
    if (common && (!Same(fast, careful) || !Same(copied, careful))) std::abort();
    at = end + 1;
  }
  return 0;
}
