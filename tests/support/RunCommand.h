#pragma once
// Runs a built command as a user would, without Qt: its standard input from a file (or
// nothing), its standard output and error caught whole.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestFiles.h"

extern char** environ;

namespace trevolo::testing {

struct CommandRun {
  int status = -1;  // the exit status, or -1 when the command did not exit
  std::string out, err;
};

// The environment a command runs with: the test's own, and, where the test did not set
// STATE_DIRECTORY itself (even empty), one naming a folder of this test process. A followed
// report keeps its alarms' state there: never in the real home, and no two tests meet in
// one state (each test runs in a process of its own).
inline char** CommandEnvironment() {
  static const TempDir stateFolder;
  static std::vector<std::string> entries;
  static std::vector<char*> env;
  entries.clear();
  bool given = false;
  for (char** e = environ; e && *e; ++e) {
    entries.emplace_back(*e);
    given = given || entries.back().starts_with("STATE_DIRECTORY=");
  }
  if (!given) entries.push_back("STATE_DIRECTORY=" + stateFolder.path());
  env.clear();
  for (std::string& entry : entries) env.push_back(entry.data());
  env.push_back(nullptr);
  return env.data();
}

// Starts `program` with `args` (without the program) in `folder`, its standard output and
// error into `outFile` and `errFile`, its input from `inputFile` (empty: /dev/null). The
// process id, or -1 when it could not be started.
inline pid_t SpawnCommand(const std::string& program, const std::vector<std::string>& args,
                          const TempDir& folder, const std::string& outFile,
                          const std::string& errFile, const std::string& inputFile = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputFile.empty() ? "/dev/null" : inputFile.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), CommandEnvironment());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// `args` without the program; runs in `folder`. `inputFile` empty: /dev/null.
inline CommandRun RunCommand(const std::string& program, const std::vector<std::string>& args,
                             const TempDir& folder, const std::string& inputFile = {}) {
  const TempDir caught;
  const std::string outFile = caught / "out", errFile = caught / "err";
  CommandRun run;
  const pid_t pid = SpawnCommand(program, args, folder, outFile, errFile, inputFile);
  if (pid < 0) return run;
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.out = FileText(outFile);
  run.err = FileText(errFile);
  return run;
}

}  // namespace trevolo::testing
