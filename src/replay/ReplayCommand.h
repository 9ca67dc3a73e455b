#pragma once
// The whole of trevolo2212-replay, as a function its main calls. The picture comes in as a
// parameter because it is the only part that needs Qt: this library stays free of it, and
// whatever links it decides how the graph becomes a PNG.
#include <string>

#include "GraphView.h"
#include "TraceStore.h"

namespace trevolo {

// How the graph becomes the bytes of a PNG file.
class GraphEncoder {
 public:
  virtual ~GraphEncoder() = default;
  // The graph of `store` with these traces; false, with a message in `error`, when it could
  // not be made. May keep state between pictures (the application object the font needs,
  // made once for a run of --follow).
  virtual bool Encode(const TraceStore& store, const TraceVisibility& visible, std::string& png,
                      std::string& error) = 0;
  // Lets go of what it keeps, before a window makes the application it is shown in.
  virtual void Release() {}
};

// Parses the command line, replays the logs and writes the outputs; returns the exit status.
// `makeView` makes the window of --show; without one, --show is refused.
int ReplayCommandMain(int argc, char** argv, GraphEncoder& graphPng,
                      GraphViewMaker makeView = nullptr);

}  // namespace trevolo
