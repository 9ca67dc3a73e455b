#pragma once
// Whether the window of --show can be opened here. Qt aborts the process when its platform
// finds no display, so this is asked before the application is made.
#include <string>

namespace trevolo {

// Why Qt could not open a window here, or empty when it can; then `platform`, if given,
// receives the first of the platforms tried that finds its display.
// An X display found stays connected until ReleaseDisplayProbe.
std::string NoDisplayReason(std::string* platform = nullptr);

// Lets go of the probe's connection, once Qt has made its own.
void ReleaseDisplayProbe();

}  // namespace trevolo
