/*
 * Turns an exception that leaves a handler into a message and a detail text, then asks a reporter
 * whether the program goes on. RunGuarded does the catching and calls the reporter it was given,
 * such as the modal box or the standard error line.
 */
#include "ErrorReporter.h"

#include <QFile>
#include <QMessageBox>
#include <exception>
#include <iostream>

#include "IoError.h"

namespace trevolo {

namespace {

// "/home/user/logs/run1.log", or "/home/user/Parameters.txt, line 4".
QString Detail(const IoError& e) {
  if (e.file().empty()) return {};
  QString detail = QFile::decodeName(QByteArray::fromStdString(e.file()));
  // A line of 0 or less means the error concerns the whole file, so the name stands alone.
  if (e.line() > 0) detail += QStringLiteral(", line %1").arg(e.line());
  return detail;
}

}  // namespace

ErrorChoice ShowErrorBox(QWidget* parent, const QString& message, const QString& detail) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Trevolo_2212"), message,
                  QMessageBox::Ok | QMessageBox::Abort, parent);
  box.setDefaultButton(QMessageBox::Ok);
  const QString choices = QStringLiteral("OK goes on; Abort ends the program.");
  box.setInformativeText(detail.isEmpty() ? choices : detail + QStringLiteral("\n\n") + choices);
  // Any result other than Abort counts as going on.
  return box.exec() == QMessageBox::Abort ? ErrorChoice::EndProgram : ErrorChoice::GoOn;
}

ErrorChoice ReportOnStandardError(const QString& message, const QString& detail) {
  std::cerr << "trevolo2212: ";
  if (!detail.isEmpty()) std::cerr << detail.toStdString() << ": ";
  std::cerr << message.toStdString() << '\n';
  return ErrorChoice::GoOn;
}

bool RunGuarded(const std::function<void()>& handler, const ErrorReporter& report,
                ErrorChoice* choice) {
  QString message, detail;
  try {
    handler();
    return true;
  } catch (const IoError& e) {
    // Copied here because the exception is gone by the time the reporter runs.
    message = QString::fromUtf8(e.what());
    detail = Detail(e);
  } catch (const std::bad_alloc&) {
    message = QStringLiteral("Out of memory");
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  }
  const ErrorChoice chosen = report ? report(message, detail) : ErrorChoice::GoOn;
  // Written only after an error, so the caller sets a starting value.
  if (choice) *choice = chosen;
  return false;
}

}  // namespace trevolo
