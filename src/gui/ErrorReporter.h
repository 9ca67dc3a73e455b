#pragma once
// Errors that escape an event handler end that handler and are shown to the user in a
// message box, where the user may go on or end the program. Every handler of the window
// runs through RunGuarded(), which catches the program's IoError (and anything else that
// would otherwise take the whole program down) and hands its message here, with the file
// (and line) it is about as the box's second text.
#include <QString>
#include <functional>

class QWidget;

namespace trevolo {

enum class ErrorChoice { GoOn, EndProgram };

// Shows a message, and beside it the detail (the full name of the file, and the line for a
// value that cannot be read; empty when there is none), and returns what the user chose.
// Tests replace it to collect both.
using ErrorReporter = std::function<ErrorChoice(const QString& message, const QString& detail)>;

// The message box: the message, the detail, "OK" to go on and "Abort" to end the program.
ErrorChoice ShowErrorBox(QWidget* parent, const QString& message, const QString& detail);

// For when no box can be shown any more (the display gone): "trevolo2212: ", the detail and
// the message, one line on standard error. Goes on.
ErrorChoice ReportOnStandardError(const QString& message, const QString& detail);

// Runs `handler`; an error leaving it goes to `report`. Returns false when there was one.
bool RunGuarded(const std::function<void()>& handler, const ErrorReporter& report,
                ErrorChoice* choice = nullptr);

}  // namespace trevolo
