#pragma once
// What the window program does before it has a window: the two questions it answers
// without one (--help, --version), and whether a display can be opened at all. Qt ends the
// process with an abort when its platform finds no display, so the program asks first.
#include <optional>
#include <ostream>
#include <string>

namespace trevolo {

// Answers --help or --version, whichever comes first among the arguments, on `out`, and
// gives the exit status (0). Nothing when neither is there: every other argument is left
// to the window, which ignores it.
std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv, std::ostream& out);

// Empty when Qt's platform will find its display (or needs none, as offscreen does);
// otherwise why not, naming the display that was tried, in one line.
std::string WindowDisplayProblem();

// The text of --help.
std::string WindowHelpText();

}  // namespace trevolo
