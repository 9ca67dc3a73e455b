#pragma once
// How a command speaks to its user: "NAME: what: why" on standard error, the window's words
// for a failure, and --help or --version on standard output.
#include <string>
#include <string_view>

#include "IoError.h"

namespace trevolo {

class OptionTable;

// A failure in a command-line tool's words: for a system error the system's own, as
// SystemWordsForErrno gives them ("no space left on device", "permission denied"), not
// the window's ("Disk Full", "Access denied"); an error with words of its own keeps them.
std::string MessageOf(const IoError& e);

// "NAME: message" on standard error.
void Report(std::string_view command, std::string_view message);
// "NAME: about: message" on standard error; `about` is a file, as PrettyName shows it (a
// name that holds a control character is quoted here).
void Report(std::string_view command, std::string_view about, std::string_view message);
// "NAME: error" and the table's usage reminder on standard error.
void ReportUsageError(const OptionTable& table, std::string_view error);

// Writes a whole text (--help, --version) to standard output; 0, or 1 when that failed
// (said as any output's failure is).
int PrintText(std::string_view command, const std::string& text);

}  // namespace trevolo
