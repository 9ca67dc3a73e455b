#include "CsvRows.h"

#include <fmt/format.h>

#include <cmath>

#include "Replay.h"

namespace trevolo {

std::string CsvHeader() {
  std::string header =
      "File,Line,Hour,AvTPassCenter,AvAPeakCenter,AvTPassRim_1,AvAPeakRim_1,AvTPassRim_2,"
      "AvAPeakRim_2,AvEllipseShortAxis_mm,AvPrecessionAngle_Degrees,AvDrivePulseWidth,"
      "PrecessionSpeed,AvPrecessionSpeed";
  for (int k = 1; k <= kTraceCount; ++k) header += ",Trace_" + std::to_string(k);
  header += '\n';
  return header;
}

void AppendCsvNumber(std::string& out, double value) {
  // A not-a-number's sign means nothing; one spelling keeps the column easy to read.
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  // {fmt} writes the shortest text that reads back exactly, and never looks at the locale.
  char text[32];  // the longest such text, "-2.2250738585072014e-308", has 24 characters
  out.append(text, fmt::format_to(text, "{}", value));
}

void AppendCsvText(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvRow(std::string& out, std::string_view file, const Replay& replay) {
  const BlockState& b = replay.log().block;
  const TraceStore& store = replay.store();
  AppendCsvText(out, file);
  char numbers[32];
  out.append(numbers,
             fmt::format_to(numbers, ",{},{}", replay.LineNumber(), replay.log().line.Hour));
  for (double v : {b.AvTPassCenter, b.AvAPeakCenter, b.AvTPassRim_1, b.AvAPeakRim_1, b.AvTPassRim_2,
                   b.AvAPeakRim_2, b.AvEllipseShortAxis_mm, b.AvPrecessionAngle_Degrees,
                   b.AvDrivePulseWidth, b.PrecessionSpeed, b.AvPrecessionSpeed}) {
    out += ',';
    AppendCsvNumber(out, v);
  }
  // The samples just stored sit in the incoming slot of each trace.
  for (int k = 1; k <= kTraceCount; ++k) {
    out += ',';
    AppendCsvNumber(out, store.Value(k, store.NPoints()));
  }
  out += '\n';
}

}  // namespace trevolo
