#pragma once
// An output of a command that is also one of its inputs, or another output, would be
// emptied or replaced while it is still to be read. Such a command line is refused from the
// names alone, before anything is opened.
#include <string>
#include <vector>

namespace trevolo {

// A file a command reads or writes, as the refusal names it.
struct FileUse {
  std::string name;
  // What the file is to the command: "the log", "the parameter file", or the option that
  // names an output, "--csv".
  std::string role;
  // Whether "-" is the standard stream (input for an input, output for an output) rather
  // than a file of that name.
  bool dashIsStandard = true;
};

// A message naming the first output that is the same file as an input or an earlier
// output, such as "--csv 'a.log' is the same file as the log 'a.log'"; empty when every
// output is a file of its own.
//
// Two names are the same file when they lead to the same device and inode, or, for a name
// not taken yet, to the same place once ".", ".." and symbolic links are resolved. "-"
// counts as what standard input or output is open on. A terminal or another character
// device keeps nothing that could be lost, so it is never taken for a clash.
std::string SameFileClash(const std::vector<FileUse>& inputs, const std::vector<FileUse>& outputs);

// Whether two names are the same file by that rule (neither of them "-").
bool SameFile(const std::string& a, const std::string& b);

// Whether a file of that name is there (a name that leads nowhere is not).
bool FileIsThere(const std::string& name);

}  // namespace trevolo
