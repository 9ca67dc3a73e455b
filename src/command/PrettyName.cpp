/*
 * Quotes names for messages in shell syntax, switching between '...' for plain runs and $'...' for
 * control characters; MessageName does so only when a control character is present.
 */
#include "PrettyName.h"

#include <fmt/format.h>

#include <algorithm>

namespace trevolo {
namespace {

bool IsControl(char c) {
  // As a signed char, UTF-8 bytes from 0x80 up would be negative and pass for control characters
  // below 0x20.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

// As the shell's $'...' reads it back.
std::string Escaped(char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return fmt::format("\\{:03o}", static_cast<unsigned char>(c));
  }
}

}  // namespace

std::string QuotedName(std::string_view name) {
  std::string out = "'";
  bool quoted = true;  // within '...'
  for (std::size_t i = 0; i < name.size();) {
    if (IsControl(name[i])) {
      if (quoted) out += '\'';
      out += "$'";
      for (; i < name.size() && IsControl(name[i]); ++i) out += Escaped(name[i]);
      out += '\'';
      quoted = false;
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    // Nothing can be escaped within '...', so a quote closes it, stands escaped and opens it
    // again: it's becomes 'it'\''s'.
    out += name[i] == '\'' ? std::string("'\\''") : std::string(1, name[i]);
    ++i;
  }
  if (quoted) out += '\'';
  return out;
}

std::string MessageName(std::string_view name) {
  return std::any_of(name.begin(), name.end(), IsControl) ? QuotedName(name) : std::string(name);
}

}  // namespace trevolo
