#pragma once
// The command line of trevolo2212-replay: what to replay, how, and where the results go.
// Parsing only looks at the words; files are opened later, by the caller.
#include <optional>
#include <string>
#include <vector>

#include "TraceStore.h"
#include "Version.h"

namespace trevolo {

inline constexpr char kReplayCommandName[] = "trevolo2212-replay";

struct CommandLine {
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
  bool help = false;
  bool version = false;

  static TraceVisibility AllTracesVisible();
  // Where the rows go: the --csv file, or standard output when no output (--csv, --png,
  // --show) was asked for.
  std::optional<std::string> CsvDestination() const;
};

struct ParsedCommandLine {
  CommandLine line;
  std::string error;  // empty when the words made sense
};

// `args` without the program name. Options may stand before, between and after the logs;
// "--" ends the options.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The short reminder shown with a usage error.
std::string UsageText();
// Every option as --help and the manual page introduce it, such as "-c, --compression N",
// in the order they list them.
std::vector<std::string> OptionSynopses();
// The whole description, for --help; it doubles as the manual.
std::string HelpText();

}  // namespace trevolo
