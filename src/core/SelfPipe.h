#pragma once
// SIGINT, SIGTERM and SIGHUP noted in a pipe instead of ending the process. A signal
// handler may touch nothing but plain memory and a few system calls, so this one only sets
// a flag and writes a byte; the program acts on it where it looks. The window ends as its
// close does (gui/OutsideEnd, through the pipe in its event loop); the commands stop reading
// and finish their outputs (command/Signals' StopRequest: the flag between lines, the pipe
// in the follower's wait). Plain POSIX, since the report has no Qt.
//
// A signal ignored by whoever started the program (nohup, a background job) stays ignored.

namespace trevolo {

class SelfPipe {
 public:
  // Takes SIGINT, SIGTERM and SIGHUP over; what came in an earlier take-over is gone. One at
  // a time in a process. Throws IoError when no pipe can be made, and then takes nothing.
  SelfPipe();
  // Gives each signal back the handling it had before.
  ~SelfPipe();
  SelfPipe(const SelfPipe&) = delete;
  SelfPipe& operator=(const SelfPipe&) = delete;

  // Whether one of them came since the take-over. Cheap: a flag.
  bool Arrived() const;
  // Becomes readable when one of them comes, so that a wait or an event loop wakes up.
  int ReadDescriptor() const;
  // Reads away what woke the wait; Arrived() stays as it is.
  void Drain() const;
};

}  // namespace trevolo
