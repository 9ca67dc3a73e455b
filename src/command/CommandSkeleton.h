#pragma once
// The steps every command of the project takes around its own work, in one place, as git
// runs its built-in commands: a command describes itself (its name, its option table, its
// inputs and its outputs by kind, its help text) and hands its run to RunCommand, which
//
//   1. parses the words with the option table; a usage error is said with the usage line,
//      status 2 (the operand checks and the standard-output rule are part of the parse);
//   2. answers --help and --version;
//   3. refuses an output that is one of the inputs, another output, or where the summary
//      goes (SameFile.h), status 2, before anything is read or written;
//   4. refuses an output that leads through a symbolic link anyone could have planted
//      (LinkNotToFollow, FileReplacement.h), status 2, before anything is read or written;
//   5. runs the command.
//
// An output is known by its kind; only messages name it by the option that names it.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CommandMessages.h"
#include "OptionTable.h"
#include "SameFile.h"
#include "Version.h"

namespace trevolo {

// What an output holds, whatever command writes it.
enum class OutputKind { kCsv, kJson, kHtml, kMetrics, kPng };

// The option that names an output of that kind, as messages show it: "--csv".
std::string_view OptionOf(OutputKind kind);

// An output asked for: its kind and the name given ("-": standard output).
struct CommandOutput {
  OutputKind kind;
  std::string name;
};

// A command as RunCommand sees it. `Options` holds the operands in `logs` ("-" standard
// input) and the flags `help` and `version`.
template <typename Options>
struct CommandDescription {
  std::string_view name;
  OptionTable (*optionTable)(Options&);
  std::string (*helpText)();
  // The command's own checks between options, after the common ones: the first failure's
  // message, or empty. Null: none.
  std::string (*crossCheck)(const Options&) = nullptr;
  // The files read besides the logs (the replay's parameter file), in the order read.
  // Null: none.
  std::vector<FileUse> (*otherInputs)(const Options&) = nullptr;
  // Every output asked for, in the order they are opened.
  std::vector<CommandOutput> (*outputs)(const Options&);
  // Whether the command writes a summary on standard output, which no output may share.
  bool summaryOnStandardOutput = false;
};

// The checks common to every command once the words are read: a missing or empty operand,
// outputs that would meet on standard output. The first failure's message, or empty.
std::string CommonChecks(const std::vector<std::string>& logs,
                         const std::vector<CommandOutput>& outputs, bool summaryOnStandardOutput);

// Before anything is read or written: a message naming an output that is an input, an
// earlier output, or (with a summary) standard output; empty when there is none.
std::string SameFileRefusal(const std::vector<std::string>& logs, std::vector<FileUse> otherInputs,
                            const std::vector<CommandOutput>& outputs,
                            bool summaryOnStandardOutput);

// Before anything is read or written: a message naming an output and the link on its way
// that is not followed; empty when there is none.
std::string PlantedLinkRefusal(const std::vector<CommandOutput>& outputs);

// Step 1 alone: the words (without the program name) into `options`; the first error, or
// empty when every word made sense.
template <typename Options>
std::string ParseCommandWords(const CommandDescription<Options>& command,
                              const std::vector<std::string>& args, Options& options) {
  const OptionTable table = command.optionTable(options);
  std::string error = table.Parse(args, options.logs);
  if (!error.empty() || options.help || options.version) return error;
  error = CommonChecks(options.logs, command.outputs(options), command.summaryOnStandardOutput);
  if (error.empty() && command.crossCheck) error = command.crossCheck(options);
  return error;
}

// The whole command: steps 1 to 5, `run` being the command's own work. Returns the exit
// status: 0 done, 1 a file failed, 2 wrong usage.
template <typename Options>
int RunCommand(const CommandDescription<Options>& command, int argc, char** argv,
               const std::function<int(const Options&)>& run) {
  Options options;
  const std::string error =
      ParseCommandWords(command, std::vector<std::string>(argv + 1, argv + argc), options);
  if (!error.empty()) {
    Options unused;
    ReportUsageError(command.optionTable(unused), error);
    return 2;
  }
  if (options.help) return PrintText(command.name, command.helpText());
  if (options.version) return PrintText(command.name, std::string(VersionString) + "\n");
  std::vector<FileUse> otherInputs;
  if (command.otherInputs) otherInputs = command.otherInputs(options);
  const std::string clash =
      SameFileRefusal(options.logs, std::move(otherInputs), command.outputs(options),
                      command.summaryOnStandardOutput);
  if (!clash.empty()) {
    Report(command.name, clash);
    return 2;
  }
  const std::string planted = PlantedLinkRefusal(command.outputs(options));
  if (!planted.empty()) {
    Report(command.name, planted);
    return 2;
  }
  return run(options);
}

}  // namespace trevolo
