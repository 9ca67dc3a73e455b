#pragma once
// The window's reading, on top of the reader's sink: what only the window needs. Per data
// line the time stamp and status are shown, pending events handled (ForceEnd may be set
// there) and the block step run, a closed block going to the graph and, while
// ShowNumerals is set, to the numerals; before a file the Force end box is unchecked, after
// it the line count shown; a reading already going on (Processing) is not entered again.
//
// The window is told through two narrow interfaces of its own: what it shows
// (WindowDisplay.h) and what its events do (WindowEvents.h). The follower's questions
// (ReaderQuestions) are none of the window's: its reading ends a file at its end and leaves
// the wait for a pipe to the reader, and only a test of a growing file passes its own.
#include <array>
#include <cstdint>
#include <string>

#include "Formats.h"
#include "LogReader.h"
#include "WindowDisplay.h"
#include "WindowEvents.h"

namespace trevolo {

// How the status word is shown: "%6d".
inline std::string StatusText(uint16_t Status) {
  return FormatInt(Status, 6);
}

// A client that is both, as the window is.
class WindowClient : public WindowDisplay, public WindowEvents {};

// The window's block step: a closed block to the display, with its numerals while
// ShowNumerals is set.
void BlockStep(LogState& state, WindowDisplay& display);

// Reads `InFileName` as ReadLog does, with the window's policy above. Returns at once when
// a reading is already going on (Processing set). A failing file operation throws IoError
// naming the file, after the file is closed and Processing cleared.
void ReadLogFile(const std::string& InFileName, LogState& state, WindowDisplay& display,
                 WindowEvents& events, ReaderQuestions* questions = nullptr);

inline void ReadLogFile(const std::string& InFileName, LogState& state, WindowClient& window,
                        ReaderQuestions* questions = nullptr) {
  ReadLogFile(InFileName, state, window, window, questions);
}

}  // namespace trevolo
