#pragma once
// A file name as messages, titles and the same-file refusal show it: "-" is the standard
// stream it stands for. The one place where "-" becomes words, and where a name that holds
// a control character is quoted before it reaches a terminal.
#include <string>
#include <string_view>

namespace trevolo {

inline std::string PrettyInputName(const std::string& name) {
  return name == "-" ? "standard input" : name;
}

// The name to open for an input: "-" is standard input, opened as /dev/stdin so that it is
// read as any other file is.
inline std::string InputPath(const std::string& name) {
  return name == "-" ? "/dev/stdin" : name;
}

inline std::string PrettyOutputName(const std::string& name) {
  return name == "-" ? "standard output" : name;
}

// A name in quotes, as the shell would take it back: 'a b'. A control character would
// forge a line of a message (a line end) or steer the terminal (an escape byte), so it
// stands as coreutils shows it: 'a'$'\n''b', ''$'\033''[2J'.
std::string QuotedName(std::string_view name);

// A name where a message shows it bare: as it is, or quoted as above when it holds a
// control character.
std::string MessageName(std::string_view name);

}  // namespace trevolo
