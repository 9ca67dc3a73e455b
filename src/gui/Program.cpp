#include "Program.h"

#include <QApplication>

#include "OutsideEnd.h"

namespace trevolo {

int RunProgram(TFrmMain::Options options) {
  TFrmMain FrmMain(std::move(options));
  if (FrmMain.EndRequested()) return 0;
  // Made after the window and so gone before it: nothing from outside reaches a window
  // that is being destroyed.
  OutsideEnd outside(FrmMain);
  FrmMain.show();
  return QApplication::exec();
}

}  // namespace trevolo
