// Names as messages show them: bare unless a control character would forge a line or steer
// the terminal, then quoted as coreutils quotes them, so that the shell reads them back.
#include <gtest/gtest.h>

#include <string>

#include "PrettyName.h"

namespace trevolo {
namespace {

struct NameCase {
  std::string name;
  const char* quoted;   // QuotedName
  const char* message;  // MessageName
};

TEST(PrettyName, QuotesControlCharactersAsTheShellReadsThem) {
  const NameCase cases[] = {
      {"a.log", "'a.log'", "a.log"},
      {"a b.log", "'a b.log'", "a b.log"},
      {"it's", "'it'\\''s'", "it's"},
      {"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
      {"\x1b[2J", "''$'\\033''[2J'", "''$'\\033''[2J'"},
      {"end\r", "'end'$'\\r'", "'end'$'\\r'"},
      {"\t\x7f", "''$'\\t\\177'", "''$'\\t\\177'"},
      {"q'\n", "'q'\\'''$'\\n'", "'q'\\'''$'\\n'"},
      {std::string("nul\0x", 5), "'nul'$'\\000''x'", "'nul'$'\\000''x'"},
      {"\xc3\xa9t\xc3\xa9", "'\xc3\xa9t\xc3\xa9'", "\xc3\xa9t\xc3\xa9"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(QuotedName(c.name), c.quoted) << c.quoted;
    EXPECT_EQ(MessageName(c.name), c.message) << c.quoted;
  }
}

}  // namespace
}  // namespace trevolo
