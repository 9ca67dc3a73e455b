#pragma once
// The X server gone (a session that ends, a crashed server): Qt's X11 platform notices the
// broken connection in its event handling, or Xlib in its I/O error handler, and either
// ends the process with exit(1) then and there, from inside whatever event loop runs. No
// destructor of the stack runs, so a window that saves at its destruction would lose what
// it holds. Every such path goes through exit(), and exit() first calls the functions
// registered with atexit(): this is one, and it tells the toolkit's end by the connection
// being in error, which nothing else ends the process with.
#include <functional>

struct xcb_connection_t;

namespace trevolo {

class DisplayLoss {
 public:
  // From now until this goes, `lost` runs when the process is being ended because the
  // connection to the X server broke, and the process then ends with the status it
  // returns. It runs inside exit(), with no display: it may write files and standard
  // error, and must ask nothing of Qt. Needs the application; on a platform other than X11
  // (offscreen, Wayland) this does nothing. One at a time in a process.
  explicit DisplayLoss(std::function<int()> lost);
  ~DisplayLoss();
  DisplayLoss(const DisplayLoss&) = delete;
  DisplayLoss& operator=(const DisplayLoss&) = delete;

 private:
  static void AtExit();

  std::function<int()> lost_;
  xcb_connection_t* connection_ = nullptr;
};

}  // namespace trevolo
