// trevolo2212-replay: replays pendulum logs without a window, as one run of the window
// would, into a CSV of the block averages and a PNG of the graph, and shows the graph in a
// window of its own with --show. See HelpText().
#include "QtGraphSide.h"
#include "ReplayCommand.h"

int main(int argc, char** argv) {
  // The one owner of the run's Qt application, for the pictures and for the window.
  trevolo::QtGraphSide qt;
  return trevolo::ReplayCommandMain(argc, argv, qt);
}
