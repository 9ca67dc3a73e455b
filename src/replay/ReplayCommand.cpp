#include "ReplayCommand.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "CsvRows.h"
#include "IoError.h"
#include "OutputFile.h"
#include "Replay.h"
#include "SameFile.h"

namespace trevolo {
namespace {

void Report(const std::string& file, const std::string& message) {
  fmt::print(stderr, "{}: {}: {}\n", kReplayCommandName, file, message);
}

// The window's words for a failure; where they name no cause ("Unknown Run-Time error :
// 040"), the system's own words follow, in English whatever the locale, like the rest.
std::string MessageOf(const IoError& e) {
  std::string message = e.what();
  if (e.code() != 0 && message.rfind("Unknown Run-Time error", 0) == 0) {
    if (const char* reason = ::strerrordesc_np(e.code())) message += fmt::format(" ({})", reason);
  }
  return message;
}

// An output that failed while the logs were read; it ends the command.
struct OutputFailure {
  std::string file;
  std::string message;
};

// Runs `write` on `out`; a failure becomes an OutputFailure that names the output.
template <typename Write>
void WriteOrFail(OutputFile& out, Write&& write) {
  try {
    write(out);
  } catch (const IoError& e) {
    throw OutputFailure{OutputFile::ShownName(out.name()), MessageOf(e)};
  }
}

// The window's caption: the version, then the log (as named on the command line).
std::string WindowTitle(const std::string& log) {
  return std::string(VersionString) + " " + (log == "-" ? "standard input" : log);
}

// Writes a whole text to standard output; a failing write is an error like any output's.
int PrintAndExit(const std::string& text) {
  try {
    OutputFile out("-");
    out.Write(text);
    out.Close();
    return 0;
  } catch (const IoError& e) {
    Report("standard output", MessageOf(e));
    return 1;
  }
}

// "2/5 logs, 1200000 lines, 9100000 lines/s" on one terminal line, redrawn in place.
class ProgressLine {
 public:
  ProgressLine(bool enabled, std::size_t logs) : enabled_(enabled), logs_(logs) {}

  void Show(std::size_t logsDone, int64_t lines) {
    if (!enabled_) return;
    last_ = Clock::now();
    const double seconds = std::chrono::duration<double>(last_ - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(lines) / seconds : 0;
    const std::string text =
        fmt::format("\r{}/{} logs, {} lines, {:.0f} lines/s\x1b[K", logsDone, logs_, lines, rate);
    WriteToTerminal(text);
    shown_ = true;
  }
  // Within a log: at most five times a second.
  void Tick(std::size_t logsDone, int64_t lines) {
    if (enabled_ && Clock::now() - last_ >= std::chrono::milliseconds(200)) Show(logsDone, lines);
  }
  // Takes the line away, before an error message and at the end.
  void Clear() {
    if (!shown_) return;
    WriteToTerminal("\r\x1b[K");
    shown_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static void WriteToTerminal(const std::string& text) {
    // A progress line that does not get through is no reason to stop the replay.
    if (::write(STDERR_FILENO, text.data(), text.size()) < 0) return;
  }

  bool enabled_;
  std::size_t logs_;
  bool shown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace

int ReplayCommandMain(int argc, char** argv, GraphEncoder graphPng, GraphViewMaker makeView) {
  const ParsedCommandLine parsed =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    fmt::print(stderr, "{}: {}\n{}", kReplayCommandName, parsed.error, UsageText());
    return 2;
  }
  const CommandLine& line = parsed.line;
  if (line.help) return PrintAndExit(HelpText());
  if (line.version) return PrintAndExit(std::string(VersionString) + "\n");
  if (line.show && makeView == nullptr) {
    fmt::print(stderr, "{}: --show is not available in this build\n", kReplayCommandName);
    return 2;
  }
  // Before anything is read or written: a file that is both would be gone before its turn.
  if (const std::string clash = OutputThatIsAnInput(line); !clash.empty()) {
    fmt::print(stderr, "{}: {}\n", kReplayCommandName, clash);
    return 2;
  }
  ReplaySettings settings;
  try {
    settings = SettingsFromCommandLine(line);
  } catch (const IoError& e) {
    Report(line.parameterFile.value_or(kParameterFileName), MessageOf(e));
    return 1;
  }

  // Both outputs are opened before the first log, so a wrong name costs no replay. Files
  // are written beside their final names (OutputFile.h) and put in place at the end.
  std::unique_ptr<OutputFile> csv, png;
  const std::optional<std::string> csvName = line.CsvDestination();
  for (auto [name, file] : {std::pair{&csvName, &csv}, std::pair{&line.pngFile, &png}}) {
    if (!*name) continue;
    try {
      *file = std::make_unique<OutputFile>(**name);
    } catch (const IoError& e) {
      Report(OutputFile::ShownName(**name), MessageOf(e));
      return 1;
    }
  }

  Replay replay(settings);
  ProgressLine progress(::isatty(STDERR_FILENO) == 1, line.logs.size());
  std::size_t logsDone = 0;
  const std::string* currentLog = nullptr;
  // With --width all a run may still fail when the last log is read, for too many blocks.
  // A fresh file is simply not committed then; what is written in place cannot be taken
  // back, so there the rows wait in memory: some 26 MB for the 100,000 blocks at most, at
  // the 260 bytes a row of the generator's logs.
  const bool holdRows = settings.growing && csv && csv->WrittenInPlace();
  std::string held;
  auto writeCsv = [&](std::string_view text) {
    if (holdRows) {
      held += text;
    } else {
      WriteOrFail(*csv, [&](OutputFile& out) { out.Write(text); });
    }
  };
  std::string row;
  if (csv) {
    replay.onBlock = [&](const Replay& r) {
      if (r.PastWidestGraph()) {
        // The run fails in the end; the rows that came before are of no use either.
        std::string().swap(held);
        return;
      }
      row.clear();
      AppendCsvRow(row, *currentLog, r);
      writeCsv(row);
    };
  }
  replay.onProgress = [&](const Replay& r) { progress.Tick(logsDone, r.DataLines()); };

  int status = 0;
  try {
    if (csv) writeCsv(CsvHeader());
    for (const std::string& log : line.logs) {
      currentLog = &log;
      try {
        replay.ReadLog(log == "-" ? "/dev/stdin" : log);
      } catch (const IoError& e) {
        // As in the window: the log is reported and skipped, the run goes on.
        progress.Clear();
        Report(log, MessageOf(e));
        status = 1;
      }
      progress.Show(++logsDone, replay.DataLines());
    }
    progress.Clear();
    if (replay.PastWidestGraph()) {
      // Before any output: the fresh files go with their OutputFile, and nothing was
      // written in place.
      fmt::print(stderr,
                 "{}: --width all: the logs close {} blocks, more than the {} points of the "
                 "widest graph; -c {} is the smallest compression that fits them\n",
                 kReplayCommandName, replay.BlocksClosed(), kMaxPoints,
                 CompressionThatFits(replay.SteppedLines()));
      return 1;
    }
    if (holdRows) {
      WriteOrFail(*csv, [&](OutputFile& out) {
        // In pieces of the output's own buffer size, so the rows are not copied whole.
        const std::string_view rows = held;
        for (std::size_t at = 0; at < rows.size(); at += 1 << 16)
          out.Write(rows.substr(at, 1 << 16));
      });
    }
    if (csv) WriteOrFail(*csv, [](OutputFile& out) { out.Close(); });
    if (png) {
      std::string bytes, error;
      if (!graphPng(replay.store(), line.visible, bytes, error)) {
        throw OutputFailure{OutputFile::ShownName(png->name()), error};
      }
      WriteOrFail(*png, [&](OutputFile& out) {
        out.Write(bytes);
        out.Close();
      });
    }
    // Only now, with both outputs whole, do they take the place of the earlier ones.
    for (OutputFile* out : {csv.get(), png.get()}) {
      if (out) WriteOrFail(*out, [](OutputFile& o) { o.Commit(); });
    }
  } catch (const OutputFailure& failure) {
    progress.Clear();
    Report(failure.file, failure.message);
    return 1;
  }
  // Only with the outputs in place does the window come up. The PNG is drawn before, in an
  // application of its own (GraphPng): the window's application, on the user's screen,
  // would draw the labels by the screen's scale and font resolution, and the file would
  // depend on where it was made.
  if (line.show) {
    std::unique_ptr<GraphView> view = makeView();
    std::string error;
    if (!view->Open(WindowTitle(line.logs.back()), replay.store(), line.visible, error)) {
      // The outputs are whole; the run only failed to show them.
      fmt::print(stderr, "{}: {}\n", kReplayCommandName, error);
      return 1;
    }
    view->RunUntilClosed();
  }
  return status;
}

}  // namespace trevolo
