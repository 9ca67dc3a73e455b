#pragma once
// The command's Qt side as its Qt-free part sees it: the picture as PNG bytes, and the
// window of --show, a window that holds nothing but the graph. Whatever links the command
// hands in a GraphSide: main.cpp the real one (qt/QtGraphSide.h), a test its own.
//
// All calls come from the command's one thread. The window never draws on its own from
// the store: it draws when told that the store changed, and then at most once a frame.
#include <memory>
#include <string>
#include <vector>

#include "PrettyName.h"
#include "TraceStore.h"
#include "Version.h"

namespace trevolo {

class GraphView {
 public:
  virtual ~GraphView() = default;

  // Opens the window titled `title`, showing the graph of `store`. False, with a message
  // in `error`, when no window can be opened (no display, say).
  virtual bool Open(const std::string& title, const TraceStore& store,
                    const TraceVisibility& visible, std::string& error) = 0;
  // The followed log changed: the title names the new one.
  virtual void SetTitle(const std::string& title) = 0;
  // A block closed: the graph is drawn again from `store`, at most once a frame. The store
  // must stay alive and unchanged in between except through the command's own replay.
  virtual void StoreChanged(const TraceStore& store, const TraceVisibility& visible) = 0;

  // Handles the window's pending events without waiting (called now and then between
  // lines, so the window stays alive during a long replay).
  virtual void ProcessEvents() = 0;
  // Waits until one of `fds` can be read, `timeoutMs` has passed (-1: no limit) or the
  // window was closed, handling the window's events meanwhile. True when a descriptor is
  // ready; false on the timeout or when the window is closed.
  virtual bool WaitReadable(const std::vector<int>& fds, int timeoutMs) = 0;
  // Keeps the window up until the user closes it (a run without --follow ends here).
  virtual void RunUntilClosed() = 0;
  // Whether the user closed the window; closing stops the command as a signal does.
  virtual bool Closed() const = 0;
};

// The window's title while `log` is shown (as the logs are named, "-" for standard input):
// the version, then the log, as the main window's caption.
inline std::string ViewTitle(const std::string& log) {
  return std::string(VersionString) + " " + PrettyInputName(log);
}

class GraphSide {
 public:
  virtual ~GraphSide() = default;

  // The picture of the graph of `store` with these traces (GraphPicture) as the bytes of
  // a PNG file; false, with a message in `error`, when it could not be made.
  virtual bool PictureAsPng(const TraceStore& store, const TraceVisibility& visible,
                            std::string& png, std::string& error) = 0;
  // The window of --show, not open yet; null where there is none (--show is refused then).
  virtual std::unique_ptr<GraphView> MakeView() = 0;
};

}  // namespace trevolo
