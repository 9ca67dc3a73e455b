// trevolo2212-report: how well a station's pendulum keeps Foucault's law, from its logs.
#include "ReportCommand.h"

int main(int argc, char** argv) {
  return trevolo::ReportCommandMain(argc, argv);
}
