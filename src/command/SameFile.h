#pragma once
// An output of the command that is also one of its inputs, or the other output, would be
// emptied or replaced while it is still to be read. Such a command line is refused from the
// names alone, before anything is opened.
#include <string>

#include "CommandLine.h"

namespace trevolo {

// A message naming the first output that is the same file as a log, the parameter file or
// the other output; empty when every output is a file of its own.
//
// Two names are the same file when they lead to the same device and inode, or, for a name
// not taken yet, to the same place once ".", ".." and symbolic links are resolved. "-"
// counts as what standard input or output is open on. A terminal or another character
// device keeps nothing that could be lost, so it is never taken for a clash.
std::string OutputThatIsAnInput(const CommandLine& line);

// Whether two names are the same file by that rule (neither of them "-").
bool SameFile(const std::string& a, const std::string& b);

}  // namespace trevolo
