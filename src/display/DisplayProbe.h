#pragma once
// Whether a window can be opened here: asked by the window program and by the replay's
// --show before either makes its application, since Qt aborts the process when its
// platform finds no display. One check, so both say the same thing in the same words.
#include <string>

namespace trevolo {

// "cannot open the window: " and the reason, naming the display tried, when no window can
// be opened here. Otherwise empty, and QT_QPA_PLATFORM, when it was not set, names the
// platform that found its display, so that Qt does not try one that finds none (Qt 6.4
// takes Wayland alone in a Wayland session, whatever X server answers). An X display found
// stays connected until ReleaseDisplayProbe.
std::string PrepareWindowPlatform();

// Lets go of the probe's connection, once Qt has made its own.
void ReleaseDisplayProbe();

}  // namespace trevolo
