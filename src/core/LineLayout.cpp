#include "LineLayout.h"

#include "Conversions.h"

namespace trevolo {
namespace {

std::string_view FieldsFrom(std::string_view line, std::size_t at) {
  return line.size() > at ? line.substr(at) : std::string_view();
}

}  // namespace

void ReadLineFields(std::string_view fields, LineValues& v) {
  std::string_view rest = fields;
  auto field = [&rest]() { return static_cast<uint64_t>(Int64UntilComma(rest)); };
  v.Status = static_cast<uint16_t>(field());
  v.TPassCenter = static_cast<double>(static_cast<int64_t>(field()));
  field();  // TPassCenterDiff: read past, not used
  v.APeakCenter = static_cast<uint8_t>(field());
  v.TPassRim_1 = static_cast<double>(static_cast<int64_t>(field()));
  v.APeakRim_1 = static_cast<uint8_t>(field());
  v.TPassRim_2 = static_cast<double>(static_cast<int64_t>(field()));
  v.APeakRim_2 = static_cast<uint8_t>(field());
  v.AmplitudeFromRim_mm = static_cast<double>(static_cast<int64_t>(field()));
  v.EllipseShortAxis_mm = static_cast<double>(static_cast<int64_t>(field()));
  v.PrecessionAngle_Degrees = static_cast<double>(static_cast<int64_t>(field()));

  v.DrivePulseWidth = 0;
  if (v.Status & 0x100) v.DrivePulseWidth += 10;
  if (v.Status & 0x200) v.DrivePulseWidth += 20;
  if (v.Status & 0x1000) v.DrivePulseWidth += 40;
}

bool LineLayout::ReadInFormat(std::string_view line, LineValues& v, std::string_view& stamp,
                              std::optional<Millis>& moment) const {
  std::string_view fields;
  if (format_->IsStations()) {
    stamp = line.substr(0, kStampLength);
    moment = format_->Read(stamp);
    // The reader saw the line with its byte-order mark: its marker stood three further on.
    if (line.size() > kStampLength && line[kStampLength] == '*') return false;
    fields = FieldsFrom(line, kFieldsStart);
  } else {
    std::size_t length = 0;
    moment = format_->ReadStart(line, length);
    stamp = line.substr(0, std::min(length, line.size()));
    length = line.find_first_not_of(" \t", length);
    if (moment && length != std::string_view::npos) fields = line.substr(length);
    if (fields.starts_with('*')) return false;
  }
  ReadLineFields(fields, v);
  return true;
}

}  // namespace trevolo
