#include "LineLayout.h"

#include "CommonFields.h"
#include "Conversions.h"

namespace trevolo {
namespace {

std::string_view FieldsFrom(std::string_view line, std::size_t at) {
  return line.size() > at ? line.substr(at) : std::string_view();
}

}  // namespace

void ReadLineFields(std::string_view fields, LineValues& v) {
  int64_t field[kLineFields];
  for (int64_t& value : field) value = Int64UntilComma(fields);
  StoreLineFields(field, v);
}

void ReadFields(std::string_view fields, LineValues& v, bool readAhead) {
  // An empty text may be no view into the line at all: nothing to read ahead of.
  const bool common = fields.empty()    ? false
                      : readAhead ? ReadCommonFields(fields, v)
                                  : ReadCommonFieldsCopied(fields, v);
  if (!common) ReadLineFields(fields, v);
}

bool LineLayout::ReadInFormat(std::string_view line, LineValues& v, std::string_view& stamp,
                              std::optional<Millis>& moment, bool readAhead) const {
  std::string_view fields;
  if (format_->IsStations()) {
    stamp = line.substr(0, kStampLength);
    moment = stamps_.Read(*format_, stamp);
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
  ReadFields(fields, v, readAhead);
  return true;
}

}  // namespace trevolo
