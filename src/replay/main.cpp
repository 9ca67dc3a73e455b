// trevolo2212-replay: replays pendulum logs without a window, as one run of the window
// would, into a CSV of the block averages and a PNG of the graph. See HelpText().
#include "GraphPicture.h"
#include "ReplayCommand.h"

#include <functional>

int main(int argc, char** argv) {
  // One application object for every picture of the run, made at the first one.
  trevolo::GraphPngMaker graphPng;
  return trevolo::ReplayCommandMain(argc, argv, std::ref(graphPng));
}
