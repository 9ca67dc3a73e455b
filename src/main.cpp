// The program body: the application object, the one main window, the event loop. The
// program takes no arguments of its own; its inputs are the log files and the user.
#include <QApplication>

#include "Program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return trevolo::RunProgram();
}
