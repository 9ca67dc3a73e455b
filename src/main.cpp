// The program body: the application object, the one main window, the event loop. The
// window takes no arguments; --help and --version are answered without one, and without
// a display the program says so instead of letting the toolkit abort.
#include <QApplication>
#include <iostream>

#include "DisplayProbe.h"
#include "OutsideEnd.h"
#include "Program.h"
#include "ProgramStart.h"

int main(int argc, char** argv) {
  if (const auto status = trevolo::AnswerWithoutWindow(argc, argv, std::cout)) return *status;
  if (const std::string problem = trevolo::PrepareWindowPlatform(); !problem.empty()) {
    std::cerr << "trevolo2212: " << problem << '\n';
    return 1;
  }
  // From here a SIGTERM (a logout) waits for the window, which ends as its close does.
  trevolo::CatchEndSignals();
  QApplication app(argc, argv);
  trevolo::ReleaseDisplayProbe();
  return trevolo::RunProgram();
}
