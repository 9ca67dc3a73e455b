// The program body: the application object, the one main window, the event loop. The
// program takes no arguments of its own; its inputs are the log files and the user.
#include <QApplication>

#include "MainWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int result = 0;
  {
    trevolo::TFrmMain FrmMain;
    FrmMain.show();
    result = QApplication::exec();
  }  // the window goes here, and writes the parameter file as it goes
  return result;
}
