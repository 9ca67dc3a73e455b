#pragma once
// The options of trevolo2212-replay: what to replay, how, and where the results go, as the
// user typed them. Parsing only looks at the words; files are opened later, by the command.
// The table of options (OptionTable.h) is in ReplayOptions.cpp, its help in ReplayHelp.cpp.
#include <optional>
#include <string>
#include <vector>

#include "CommandSkeleton.h"
#include "Replay.h"
#include "TraceStore.h"
#include "Version.h"

namespace trevolo {

inline constexpr char kReplayCommandName[] = "trevolo2212-replay";

class OptionTable;

struct ReplayOptions {
  // Taken as the window takes its Compression box: by the integer rule, so a text that is
  // no integer gives 0.
  std::string compressionText = "100";
  std::optional<std::string> parameterFile;  // none: Parameters.txt here, if there is one
  int32_t width = 1800;                      // points of the graph (--width, --narrow)
  bool widthAll = false;                     // --width all: as many points as blocks
  TraceVisibility visible = AllTracesVisible();
  std::optional<std::string> csvFile;  // "-": standard output
  std::optional<std::string> pngFile;  // "-": standard output
  bool show = false;                   // the graph in a window (GraphView.h)
  std::vector<std::string> logs;       // in replay order; "-" is standard input
  bool follow = false;                 // keep reading the last log as it grows
  double everySeconds = 2;             // --every: the shortest time between two pictures
  bool everyGiven = false;
  int jobs = DefaultJobs();  // logs read at once (--jobs)
  bool help = false;
  bool version = false;

  static TraceVisibility AllTracesVisible();
};

// The command as its skeleton runs it (CommandSkeleton.h).
const CommandDescription<ReplayOptions>& ReplayCommandDescription();

struct ParsedOptions {
  ReplayOptions options;
  std::string error;  // empty when the words made sense
};

// `args` without the program name. Options may stand before, between and after the logs;
// "--" ends the options.
ParsedOptions ParseReplayOptions(const std::vector<std::string>& args);

// The table the options are parsed with, its values going into `options`.
OptionTable ReplayOptionTable(ReplayOptions& options);

// The short reminder shown with a usage error.
std::string UsageText();
// Every option as --help and the manual page introduce it, such as "-c, --compression N",
// in the order they list them.
std::vector<std::string> OptionSynopses();
// The whole description, for --help; it doubles as the manual (ReplayHelp.cpp).
std::string HelpText();

// What the engine takes from the options: the compression by the window's rule, the
// scales and offsets of the parameter file, the width. Throws IoError when the parameter
// file cannot be read.
ReplaySettings SettingsFromOptions(const ReplayOptions& options);

}  // namespace trevolo
