#pragma once
// The whole of trevolo2212-replay, as a function its main calls:
//
//   words --ParseReplayOptions--> options --checks--> settings --Replay--> blocks
//     --ReplayOutputs--> CSV rows, the PNG; after the logs, with --follow, the last one is
//     handed to the follower (Follow.h); with --show, the window (GraphView.h)
//
// This library knows no Qt: whatever links it hands in its Qt side (GraphSide), the one
// that makes the PNG and the window. main.cpp hands in the real one (qt/QtGraphSide.h).
#include "GraphView.h"

namespace trevolo {

// Parses the command line, replays the logs and writes the outputs; returns the exit status.
int ReplayCommandMain(int argc, char** argv, GraphSide& graphs);

}  // namespace trevolo
