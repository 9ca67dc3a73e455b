#pragma once
// What the window's own events do during a reading (ReadLogFile, WindowReading.h): the
// Force end box unchecked before a file, pending events handled after each data line and
// while the reader waits, and a close of the window that waits for the file.
namespace trevolo {

class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // Uncheck the Force end box; its change handler clears ForceEnd when it was checked.
  virtual void UncheckForceEnd() = 0;
  // Let the window handle pending events after a data line; ForceEnd may be set there,
  // and the file then ends before the next line.
  virtual void ProcessEvents() = 0;
  // The tick while one line goes on for long or a read of a pipe waits for input
  // (LineSink::Waiting). The window handles its events there as after a line.
  virtual void ProcessEventsWhileWaiting() { ProcessEvents(); }
  // Whether the window waits to close: asked only after that tick while ForceEnd is not
  // set, and then the file ends there.
  virtual bool CloseRequested() = 0;
};

}  // namespace trevolo
