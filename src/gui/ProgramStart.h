#pragma once
// What the window program does before it has a window: the two questions it answers
// without one (--help, --version).
#include <optional>
#include <ostream>
#include <string>

namespace trevolo {

// Answers --help or --version, whichever comes first among the arguments, on `out`, and
// gives the exit status (0). Nothing when neither is there: every other argument is left
// to the window, which ignores it.
std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv, std::ostream& out);

// The text of --help.
std::string WindowHelpText();

}  // namespace trevolo
