#pragma once
// A file name as messages, titles and the same-file refusal show it: "-" is the standard
// stream it stands for. The one place where "-" becomes words.
#include <string>

namespace trevolo {

inline std::string PrettyInputName(const std::string& name) {
  return name == "-" ? "standard input" : name;
}

inline std::string PrettyOutputName(const std::string& name) {
  return name == "-" ? "standard output" : name;
}

}  // namespace trevolo
