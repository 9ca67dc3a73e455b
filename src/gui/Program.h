#pragma once
// The program's life between the application object and its end: the one main window,
// shown, and the event loop until the window is closed, by the user or from outside (a
// caught SIGTERM, SIGHUP or SIGINT, or the window destroyed by another client).
#include "MainWindow.h"

namespace trevolo {

// Creates FrmMain (FormCreate runs), shows it and runs the event loop; the window goes
// before this returns, and writes the parameter file as it goes. Returns the program's
// exit status: 0, also when the user chose to end the program in an error box, even one
// that came up while the window was being created (the window is then never shown).
int RunProgram(TFrmMain::Options options = {});

}  // namespace trevolo
