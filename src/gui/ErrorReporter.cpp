#include "ErrorReporter.h"

#include <QMessageBox>
#include <exception>

#include "IoError.h"

namespace trevolo {

ErrorChoice ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Trevolo_2212"), message,
                  QMessageBox::Ok | QMessageBox::Abort, parent);
  box.setDefaultButton(QMessageBox::Ok);
  box.setInformativeText(QStringLiteral("OK goes on; Abort ends the program."));
  return box.exec() == QMessageBox::Abort ? ErrorChoice::EndProgram : ErrorChoice::GoOn;
}

bool RunGuarded(const std::function<void()>& handler, const ErrorReporter& report,
                ErrorChoice* choice) {
  QString message;
  try {
    handler();
    return true;
  } catch (const IoError& e) {
    message = QString::fromUtf8(e.what());
  } catch (const std::bad_alloc&) {
    message = QStringLiteral("Out of memory");
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  }
  const ErrorChoice chosen = report ? report(message) : ErrorChoice::GoOn;
  if (choice) *choice = chosen;
  return false;
}

}  // namespace trevolo
