// trevolo2212-replay: replays pendulum logs without a window, as one run of the window
// would, into a CSV of the block averages and a PNG of the graph, and shows the graph in a
// window of its own with --show. See HelpText().
#include "GraphPicture.h"
#include "GraphWindow.h"
#include "ReplayCommand.h"

int main(int argc, char** argv) {
  // One application object for every picture of the run, made at the first one.
  trevolo::GraphPngMaker graphPng;
  return trevolo::ReplayCommandMain(argc, argv, graphPng, trevolo::MakeGraphWindow);
}
