#pragma once
// The picture of the command. The Qt libraries behind the drawing take a good part of a
// day's replay just to load, and the CSV needs none of them. So the command is built twice
// from the same main: trevolo2212-replay without Qt, which hands a command line with --png
// over to the drawing build at once (same arguments, same process), and the drawing build
// trevolo2212-replay-graph, which lives out of the PATH beside it.
#include <optional>
#include <string>

#include "LineGraph.h"
#include "TraceStore.h"

namespace trevolo {

inline constexpr char kDrawingCommandFile[] = "trevolo2212-replay-graph";

// Without drawing: runs the drawing build in place of this process, with `argv`; returns
// only when that failed, with the reason. In the drawing build: returns nothing at once.
std::optional<std::string> HandOverToDrawingBuild(char** argv);

// The graph as the bytes of a PNG file; false, with a message in `error`, when that fails
// (always, in the build without drawing).
bool GraphPng(const TraceStore& store, const TraceVisibility& visible, std::string& png,
              std::string& error);

}  // namespace trevolo
