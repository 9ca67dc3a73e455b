// trevolo2212-replay: replays pendulum logs without a window, as one run of the window
// would, into a CSV of the block averages and a PNG of the graph. See HelpText().
#include "GraphPicture.h"
#include "ReplayCommand.h"

int main(int argc, char** argv) {
  return trevolo::ReplayCommandMain(argc, argv, trevolo::GraphPng);
}
