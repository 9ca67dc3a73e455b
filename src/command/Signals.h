#pragma once
// What a command does when a signal comes, in one place.
//
// 1. A signal whose default ends the process (hang-up, interrupt, quit, terminate, broken
//    pipe, the user signals, alarms, a crash, the real-time ones; SIGKILL alone cannot be
//    met) first removes the fresh files that no run has committed yet, then ends the
//    process as it would have ended without a handler, with the same wait status.
// 2. While a StopRequest lives, SIGINT, SIGTERM and SIGHUP end nothing: they ask the command
//    to stop reading, and it finishes its outputs as at the end of a plain run.
//
// The order matters: the handler of (1) is in place before a StopRequest takes over SIGINT,
// SIGTERM and SIGHUP, so that no later fresh file can put it back over the stop. A signal ignored
// by whoever started the command (nohup, a background job) stays ignored in both cases.
#include <string>

#include "FileReplacement.h"
#include "SelfPipe.h"

namespace trevolo {

// Puts the handler of (1) in place, once for the process; making a fresh file does it too.
void InstallEndingSignalHandlers();

// ---- fresh files, as the handler of (1) sees them ----

// The list the handler of (1) removes: every fresh file an OutputFile makes is listed
// there while it exists (FileReplacement.h). Listing the first puts the handler in place.
FreshFileList& FreshFilesRemovedOnSignal();

// ---- (2): SIGINT, SIGTERM and SIGHUP as a request to stop (the self-pipe, SelfPipe.h) ----

class StopRequest {
 public:
  // Puts the handler of (1) in place if that is still to do, then takes over SIGINT,
  // SIGTERM and SIGHUP, until the StopRequest goes and gives them back to the handler they
  // had before. One at a time in a process. Throws IoError when no pipe can be made.
  StopRequest();

  // Whether a signal asked for the stop. Cheap: a flag, looked at between lines.
  bool Requested() const { return pipe_.Arrived(); }
  // A descriptor that becomes readable when a stop is asked for, so a wait wakes up.
  int WakeDescriptor() const { return pipe_.ReadDescriptor(); }
  // Reads away what woke the wait.
  void Drain() const { pipe_.Drain(); }

 private:
  static SelfPipe AfterTheEndingHandlers();

  SelfPipe pipe_;
};

}  // namespace trevolo
