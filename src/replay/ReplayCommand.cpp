#include "ReplayCommand.h"

#include <fmt/format.h>
#include <time.h>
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
#include "Follow.h"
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
  // While following: the followed log, data lines and blocks so far, and "waiting" while
  // the writer is silent. A wait shows at once what it waits after; reading, at most five
  // times a second.
  void Following(const std::string& log, int64_t lines, int64_t blocks, bool waiting) {
    if (!enabled_) return;
    if (waiting ? shownWaiting_ && lines == shownLines_
                : Clock::now() - last_ < std::chrono::milliseconds(200)) {
      return;
    }
    last_ = Clock::now();
    shownWaiting_ = waiting;
    shownLines_ = lines;
    WriteToTerminal(fmt::format("\rfollowing {}: {} lines, {} blocks{}\x1b[K", log, lines, blocks,
                                waiting ? ", waiting" : ""));
    shown_ = true;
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
  bool shownWaiting_ = false;
  int64_t shownLines_ = -1;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace

int ReplayCommandMain(int argc, char** argv, GraphEncoder& graphPng, GraphViewMaker makeView) {
  // Before anything else: a log made from now on is one the station made while we followed.
  timespec startedAt{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &startedAt);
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

  // A followed run is watched as it goes: its window comes up before the first log, and a
  // window that cannot be opened ends the command before any output is touched. Its
  // pictures are then drawn in the window's application (GraphPicture's font names its
  // hinting, so the screen's scale does not change them).
  Replay replay(settings);
  std::unique_ptr<GraphView> view;
  if (line.show && line.follow) {
    view = makeView();
    std::string error;
    if (!view->Open(ViewTitle(line.logs.front()), replay.store(), line.visible, error)) {
      fmt::print(stderr, "{}: {}\n", kReplayCommandName, error);
      return 1;
    }
  }

  // Both outputs are opened before the first log, so a wrong name costs no replay. Files
  // are written beside their final names (OutputFile.h) and put in place at the end; with
  // --follow the CSV is written in place instead, as it grows.
  std::unique_ptr<OutputFile> csv, png;
  const std::optional<std::string> csvName = line.CsvDestination();
  for (auto [name, file] : {std::pair{&csvName, &csv}, std::pair{&line.pngFile, &png}}) {
    if (!*name) continue;
    try {
      *file = std::make_unique<OutputFile>(**name, line.follow && file == &csv);
    } catch (const IoError& e) {
      Report(OutputFile::ShownName(**name), MessageOf(e));
      return 1;
    }
  }

  ProgressLine progress(::isatty(STDERR_FILENO) == 1, line.logs.size());
  std::size_t logsDone = 0;
  std::string currentLog;
  // With --width all a plain run may still fail when the last log is read, for too many
  // blocks. A fresh file is simply not committed then; what is written in place cannot be
  // taken back, so there the rows wait in memory: some 26 MB for the 100,000 blocks at most,
  // at the 260 bytes a row of the generator's logs. A followed run has no last log: its
  // graph keeps the newest 100,000 blocks from then on, and every row is written.
  const bool holdRows = settings.growing && !line.follow && csv && csv->WrittenInPlace();
  std::string held;
  auto writeCsv = [&](std::string_view text) {
    if (holdRows) {
      held += text;
    } else {
      WriteOrFail(*csv, [&](OutputFile& out) { out.Write(text); });
    }
  };
  bool toldPastWidest = false;
  std::string row;
  replay.onBlock = [&](const Replay& r) {
    if (r.PastWidestGraph()) {
      if (!line.follow) {
        // The run fails in the end; the rows that came before are of no use either.
        std::string().swap(held);
        return;
      }
      if (!toldPastWidest) {
        toldPastWidest = true;
        progress.Clear();
        fmt::print(stderr,
                   "{}: --width all: more than {} blocks; the picture keeps the newest {}\n",
                   kReplayCommandName, kMaxPoints, kMaxPoints);
      }
    }
    if (!csv) return;
    row.clear();
    AppendCsvRow(row, currentLog, r);
    writeCsv(row);
  };
  replay.onProgress = [&](const Replay& r) { progress.Tick(logsDone, r.DataLines()); };

  // The picture of the store as it is now, written whole into the open --png output.
  auto drawPicture = [&] {
    std::string bytes, error;
    if (!graphPng.Encode(replay.store(), line.visible, bytes, error)) {
      throw OutputFailure{OutputFile::ShownName(png->name()), error};
    }
    WriteOrFail(*png, [&](OutputFile& out) {
      out.Write(bytes);
      out.Close();
    });
  };
  // While following: the picture put in place in one step, each time in a fresh file.
  auto writePicture = [&] {
    if (!png) {
      try {
        png = std::make_unique<OutputFile>(*line.pngFile);
      } catch (const IoError& e) {
        throw OutputFailure{OutputFile::ShownName(*line.pngFile), MessageOf(e)};
      }
    }
    drawPicture();
    WriteOrFail(*png, [](OutputFile& out) { out.Commit(); });
    png.reset();
  };

  int status = 0;
  // Kept to the end: a second SIGINT or SIGTERM while the outputs are finished only asks
  // again for the stop that is being carried out, so they are made whole.
  std::unique_ptr<Follow> follower;
  try {
    if (csv) writeCsv(CsvHeader());
    if (line.follow) {
      try {
        FollowSettings followSettings;
        followSettings.everySeconds = line.everySeconds;
        followSettings.visible = line.visible;
        followSettings.startedAt = startedAt;
        for (const std::optional<std::string>* name : {&csvName, &line.pngFile}) {
          if (*name && **name != "-") followSettings.ownOutputs.push_back(**name);
        }
        follower = std::make_unique<Follow>(replay, followSettings, view.get());
        Follow& follow = *follower;
        follow.onLogStarted = [&](const std::string& log) { currentLog = log; };
        follow.onLogFailed = [&](const std::string& log, const IoError& e) {
          progress.Clear();
          Report(log, MessageOf(e));
          status = 1;
        };
        follow.onMessage = [&](const std::string& log, const std::string& message) {
          progress.Clear();
          Report(log, message);
        };
        // Rows are written out whenever the reader has caught up with the writer, so a row
        // is readable as soon as its block closes and nothing more is there to read; during
        // a burst they go out 64 KiB at a time (a write per row would cost more than the
        // rest of the row's work at compression 1).
        follow.onCaughtUp = [&] {
          if (csv) WriteOrFail(*csv, [](OutputFile& out) { out.Flush(); });
        };
        // Pictures on standard output would run together: only the last one goes there.
        follow.onPicture = [&] {
          if (line.pngFile && *line.pngFile != "-") writePicture();
        };
        follow.onStatus = [&](const std::string& log, int64_t lines, int64_t blocks, bool waiting) {
          progress.Following(log, lines, blocks, waiting);
        };
        follow.Run(line.logs);
      } catch (const IoError& e) {
        // No pipe to be had (too many open files): nothing can be followed.
        progress.Clear();
        Report(line.logs.back(), MessageOf(e));
        status = 1;
      }
    } else {
      for (const std::string& log : line.logs) {
        currentLog = log;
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
    }
    progress.Clear();
    if (replay.PastWidestGraph() && !line.follow) {
      // Before any output: the fresh files go with their OutputFile, and nothing was
      // written in place.
      fmt::print(stderr,
                 "{}: --width all: the logs close {} blocks, more than the {} points of the "
                 "widest graph; -c {} is the smallest compression that fits them\n",
                 kReplayCommandName, replay.BlocksClosed(), kMaxPoints,
                 CompressionThatFits(replay.DataLines()));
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
    if (line.follow) {
      if (line.pngFile) writePicture();
      if (csv) WriteOrFail(*csv, [](OutputFile& o) { o.Commit(); });
    } else {
      if (png) drawPicture();
      // Only now, with both outputs whole, do they take the place of the earlier ones.
      for (OutputFile* out : {csv.get(), png.get()}) {
        if (out) WriteOrFail(*out, [](OutputFile& o) { o.Commit(); });
      }
    }
  } catch (const OutputFailure& failure) {
    progress.Clear();
    Report(failure.file, failure.message);
    return 1;
  }
  if (line.show && !line.follow) {
    // Only with the outputs in place does the window come up. The PNG was drawn in an
    // application of its own, offscreen and without the user's Qt settings; that one goes
    // now, so that the window gets the user's platform.
    graphPng.Release();
    view = makeView();
    std::string error;
    if (!view->Open(ViewTitle(line.logs.back()), replay.store(), line.visible, error)) {
      // The outputs are whole; the run only failed to show them.
      fmt::print(stderr, "{}: {}\n", kReplayCommandName, error);
      return 1;
    }
    view->RunUntilClosed();
  }
  return status;
}

}  // namespace trevolo
