/*
 * Checks a command's operands and outputs before its work starts; each check returns a message, or
 * an empty string when nothing is refused. CommonChecks goes by the names alone, SameFileRefusal
 * passes labelled inputs and outputs to SameFileClash, and PlantedLinkRefusal asks about links on
 * the way to each named output. OptionOf gives the words by which their messages name an output.
 */
#include "CommandSkeleton.h"

#include <algorithm>

#include "FileReplacement.h"
#include "PrettyName.h"

namespace trevolo {
namespace {

std::vector<FileUse> AsFileUses(const std::vector<CommandOutput>& outputs) {
  std::vector<FileUse> uses;
  for (const CommandOutput& output : outputs) {
    uses.push_back({output.name, std::string(OptionOf(output.kind))});
  }
  return uses;
}

}  // namespace

std::string_view OptionOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::kCsv:
      return "--csv";
    case OutputKind::kJson:
      return "--json";
    case OutputKind::kHtml:
      return "--html";
    case OutputKind::kMetrics:
      return "--metrics";
    case OutputKind::kPng:
      return "--png";
  }
  // Only a value without a case above gets here, so a new kind needs its own case to be named by
  // its option.
  return "an output";
}

std::string CommonChecks(const std::vector<std::string>& logs,
                         const std::vector<CommandOutput>& outputs, bool summaryOnStandardOutput) {
  if (logs.empty()) return "missing log file operand";
  if (std::find(logs.begin(), logs.end(), "") != logs.end()) return "empty log file name";
  std::string named;
  int count = 0;
  for (const CommandOutput& output : outputs) {
    if (output.name != "-") continue;
    // A summary always goes to standard output; a file there would be mixed into it.
    if (summaryOnStandardOutput) {
      return std::string(OptionOf(output.kind)) +
             " cannot write to standard output: the summary goes there";
    }
    // The old count decides the joining word: "--csv" and "--json" both given "-" make "--csv and
    // --json" with count 2, which is refused; one alone leaves count 1 and passes.
    named += (count++ == 0 ? "" : " and ") + std::string(OptionOf(output.kind));
  }
  return count > 1 ? named + " cannot both write to standard output" : std::string();
}

std::string SameFileRefusal(const std::vector<std::string>& logs, std::vector<FileUse> otherInputs,
                            const std::vector<CommandOutput>& outputs,
                            bool summaryOnStandardOutput) {
  std::vector<FileUse> inputs;
  for (const std::string& log : logs) inputs.push_back({log, "the log"});
  // The vector was taken by value, so its entries can be moved out; they follow the logs in the
  // order given.
  for (FileUse& input : otherInputs) inputs.push_back(std::move(input));
  // The summary is an output too, so a file output that is where standard output leads
  // (through /dev/stdout or a redirection) would be written over by it.
  std::vector<FileUse> files;
  if (summaryOnStandardOutput) files.push_back({"-", "the summary"});
  for (FileUse& file : AsFileUses(outputs)) files.push_back(std::move(file));
  return SameFileClash(inputs, files);
}

std::string PlantedLinkRefusal(const std::vector<CommandOutput>& outputs) {
  for (const CommandOutput& output : outputs) {
    // Here "-" means standard output, not a path, so there is no link to look for.
    if (output.name == "-") continue;
    if (const std::optional<std::string> link = LinkNotToFollow(output.name)) {
      return std::string(OptionOf(output.kind)) + " " + QuotedName(output.name) +
             ": the symbolic link " + QuotedName(*link) +
             " is not followed: it lies in a sticky folder that anyone may write, and "
             "neither this user nor the folder's owner owns it";
    }
  }
  return {};
}

}  // namespace trevolo
