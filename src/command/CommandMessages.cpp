/*
 * Puts failures on standard error and whole texts on standard output. PrintText reports its own
 * failed write through MessageOf and the three-part Report, so it looks like any other failed
 * output.
 */
#include "CommandMessages.h"

#include <fmt/format.h>

#include "OptionTable.h"
#include "OutputFile.h"
#include "PrettyName.h"

namespace trevolo {

std::string MessageOf(const IoError& e) {
  // A message of its own (one that names a file, or says what to install) stays whole.
  if (e.code() != 0 && e.what() == MessageForErrno(e.code())) return SystemWordsForErrno(e.code());
  return e.what();
}

void Report(std::string_view command, std::string_view message) {
  fmt::print(stderr, "{}: {}\n", command, message);
}

void Report(std::string_view command, std::string_view about, std::string_view message) {
  fmt::print(stderr, "{}: {}: {}\n", command, MessageName(about), message);
}

void ReportUsageError(const OptionTable& table, std::string_view error) {
  fmt::print(stderr, "{}: {}\n{}", table.command(), error, table.UsageText());
}

int PrintText(std::string_view command, const std::string& text) {
  try {
    OutputFile out("-");
    out.Write(text);
    // Closed inside the try, so an IoError from the close also gives status 1 instead of leaving
    // the function.
    out.Close();
    return 0;
  } catch (const IoError& e) {
    Report(command, PrettyOutputName("-"), MessageOf(e));
    return 1;
  }
}

}  // namespace trevolo
