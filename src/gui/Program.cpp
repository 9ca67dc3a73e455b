#include "Program.h"

#include <QApplication>

namespace trevolo {

int RunProgram(TFrmMain::Options options) {
  TFrmMain FrmMain(std::move(options));
  if (FrmMain.EndRequested()) return 0;
  FrmMain.show();
  return QApplication::exec();
}

}  // namespace trevolo
