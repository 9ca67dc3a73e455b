#pragma once
// The whole of trevolo2212-replay, as a function its main calls. The picture comes in as a
// parameter because it is the only part that needs Qt: this library stays free of it, and
// whatever links it decides how the graph becomes a PNG.
#include <functional>
#include <string>

#include "GraphView.h"
#include "TraceStore.h"

namespace trevolo {

// The graph of `store` with these traces as the bytes of a PNG file; false, with a message
// in `error`, when it could not be made. It may keep state between pictures (the
// application object the font needs, made once for a run of --follow).
using GraphEncoder = std::function<bool(const TraceStore& store, const TraceVisibility& visible,
                                        std::string& png, std::string& error)>;

// Parses the command line, replays the logs and writes the outputs; returns the exit status.
// `makeView` makes the window of --show; without one, --show is refused.
int ReplayCommandMain(int argc, char** argv, GraphEncoder graphPng,
                      GraphViewMaker makeView = nullptr);

}  // namespace trevolo
