#pragma once
// A command's option list as its --help and its manual page show it to their readers, so
// that a test can hold both to the option table the command parses with.
#include <sstream>
#include <string>
#include <vector>

namespace trevolo::testing {

// "-c, --compression N" and the like: the option lines of --help's "Options:" block, which
// stand at most six blanks in (their descriptions further).
inline std::vector<std::string> HelpOptionList(const std::string& help) {
  const std::size_t start = help.find("\nOptions:\n");
  if (start == std::string::npos) return {};
  std::istringstream in(help.substr(start + 10));
  std::vector<std::string> options;
  for (std::string l; std::getline(in, l) && !l.empty();) {
    const std::size_t indent = l.find_first_not_of(' ');
    if (indent > 6 || l[indent] != '-') continue;
    options.push_back(l.substr(indent, l.find("  ", indent) - indent));
  }
  return options;
}

// The same from the manual page: the line after each .TP of its OPTIONS section, without
// the font changes.
inline std::vector<std::string> ManualOptionList(const std::string& manual) {
  const std::size_t start = manual.find("\n.SH OPTIONS\n");
  if (start == std::string::npos) return {};
  std::istringstream in(manual.substr(start + 13));
  std::vector<std::string> options;
  for (std::string l; std::getline(in, l) && l.rfind(".SH", 0) != 0;) {
    if (l != ".TP" || !std::getline(in, l)) continue;
    if (l.rfind(".B ", 0) == 0) l.erase(0, 3);
    for (const char* font : {"\\fB", "\\fR", "\\fI"}) {
      for (std::size_t at; (at = l.find(font)) != std::string::npos;) l.erase(at, 3);
    }
    for (std::size_t at; (at = l.find("\\-")) != std::string::npos;) l.erase(at, 1);
    options.push_back(l);
  }
  return options;
}

}  // namespace trevolo::testing
