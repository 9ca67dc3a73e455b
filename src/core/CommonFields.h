#pragma once
// The eleven fields of the line a station writes, read at once: the commas found by one scan
// of the line's first 64 bytes, each field converted at its fixed width, no branch per digit.
// A line that is not of that shape is left to the careful reading (ReadLineFields), which
// gives the same values for every line this one reads.
#include <cstdint>
#include <string_view>

#include "LogState.h"

namespace trevolo {

inline constexpr int kLineFields = 11;
// A station's fields take about 50 bytes; they are looked for in the first 64.
inline constexpr std::size_t kFieldsWindow = 64;
// How many bytes from the fields' start on ReadCommonFields reads, whatever their length:
// the window and the eight bytes a field's digits are loaded as.
inline constexpr std::size_t kFieldsReadAhead = 72;

// The eleven field values into `v` as the careful reading stores them: the drive pulse width
// from the status word, the hour left as it is.
void StoreLineFields(const int64_t (&field)[kLineFields], LineValues& v);

// The common shape: the eleven fields end within the first 64 bytes of `fields`, each an
// optional "-" and 1 to 16 decimal digits, the last one ended by a comma or the text's end
// (what follows it is not read). Reads such a line into `v` and returns true; leaves `v` as it
// is and returns false for every other line. At least kFieldsReadAhead bytes from
// fields.data() on must be readable (the log reader keeps them so); what follows the text
// there counts for nothing.
bool ReadCommonFields(std::string_view fields, LineValues& v);
// The same for a text that need not be followed by anything: read from a copy.
bool ReadCommonFieldsCopied(std::string_view fields, LineValues& v);

}  // namespace trevolo
