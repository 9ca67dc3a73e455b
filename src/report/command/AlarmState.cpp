/*
 * Keeps in a small text file which alarms are on and since when, so that a later run on the same
 * station and first log can take them up again. The constructor settles the path and this
 * identity, Restore reads the file and accepts it only if the identity matches, and Save writes
 * when the state differs from the text last written. Restore belongs before the first Save, which
 * would otherwise give continuing alarms a new start time. An IoError from reading or writing the
 * file is said in a line and does not end the run, and an empty path turns the keeping off.
 */
#include "AlarmState.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <utility>

#include "CommandMessages.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "IoError.h"
#include "PrettyName.h"
#include "ReportOptions.h"

namespace trevolo {
namespace {

// ParseStateText wants exactly this line, so a changed layout needs a changed number here to have
// older files refused rather than misread.
constexpr std::string_view kFirstLine = "trevolo2212-report alarm state 1";
constexpr std::string_view kFolderName = "trevolo2212";

// A value that a variable may give: set, not empty, an absolute path.
std::optional<std::string> AbsoluteValue(const char* value) {
  // An empty value fails here too, as its first character is the terminating zero.
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// The state is read line by line, so a line break in a path must not reach the file as such.
// Backslashes are doubled so that Unescaped can tell a written \n from a name that really holds a
// backslash and an n.
std::string Escaped(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// The reverse of Escaped. A backslash at the end or before another character gives none, which
// makes ParseStateText refuse the file.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\\') {
      out += text[k];
      continue;
    }
    if (++k == text.size()) return std::nullopt;
    if (text[k] == '\\')
      out += '\\';
    else if (text[k] == 'n')
      out += '\n';
    else
      return std::nullopt;
  }
  return out;
}

// Makes `folder` and the folders above it that are missing, each for the user alone.
void MakeFolders(const std::string& folder) {
  // Starts past the leading slash. For /home/u/x the parts are /home, /home/u and, once no slash
  // is found, the whole path, which also ends the loop.
  for (std::size_t at = 1; at != std::string::npos;) {
    at = folder.find('/', at + 1);
    const std::string part = folder.substr(0, at);
    // A folder that already exists is fine and keeps its permissions.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      throw IoErrorFromErrno(errno).AboutFile(part);
    }
  }
}

// The whole file. Throws IoError.
std::string ReadWhole(const std::string& path) {
  FileDescriptor file = FileDescriptor::Open(path, O_RDONLY);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = file.ReadSome(buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

void Say(std::string_view what) {
  trevolo::Report(kReportCommandName, what);
}

}  // namespace

// Tries STATE_DIRECTORY, then XDG_STATE_HOME, then HOME, and last the home in the user database. A
// value that is not an absolute path counts as unset and the next is tried. The first is used as
// it stands; the others get our folder's name added.
std::optional<std::string> DefaultStateFolder(const EnvironmentLookup& env) {
  if (const char* list = env("STATE_DIRECTORY")) {
    const std::string_view all(list);
    // The variable may hold several folders with colons between: "/var/lib/a:/var/lib/b" gives
    // /var/lib/a.
    if (std::optional<std::string> first =
            AbsoluteValue(std::string(all.substr(0, all.find(':'))).c_str())) {
      return first;
    }
  }
  if (std::optional<std::string> xdg = AbsoluteValue(env("XDG_STATE_HOME"))) {
    return *xdg + "/" + std::string(kFolderName);
  }
  std::optional<std::string> home = AbsoluteValue(env("HOME"));
  if (!home) {
    if (const passwd* user = ::getpwuid(::getuid())) home = AbsoluteValue(user->pw_dir);
  }
  if (!home) return std::nullopt;
  return *home + "/.local/state/" + std::string(kFolderName);
}

std::string StateFileName(const std::string& station) {
  return station + ".state";
}

// Save compares these texts to see whether something changed, so equal states must always give
// equal text.
std::string StateText(const SavedState& state) {
  std::string text = std::string(kFirstLine) + "\n";
  text += "station " + state.station + "\n";
  text += "log " + Escaped(state.firstLog) + "\n";
  for (const SavedAlarm& alarm : state.alarms) {
    text += fmt::format("alarm {} {}\n", alarm.name, alarm.since);
  }
  return text;
}

// Needs one station and one log, in either order. A second one of either, or an unknown key, falls
// through to the error, and then nothing of the file is used.
std::optional<SavedState> ParseStateText(std::string_view text, std::string& error) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine) {
    error = fmt::format("no state of this version (its first line is not \"{}\")", kFirstLine);
    return std::nullopt;
  }
  SavedState state;
  bool station = false, log = false;
  for (int number = 2; std::getline(in, line); ++number) {
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    // All that follows the first blank, so a station name with blanks stays whole: "station North
    // Hall" gives "North Hall".
    const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    std::optional<std::string> path;
    if (key == "station" && !station) {
      state.station = value;
      station = true;
    } else if (key == "log" && !log && (path = Unescaped(value))) {
      state.firstLog = *path;
      log = true;
    } else if (SavedAlarm alarm;
               key == "alarm" && std::istringstream(value) >> alarm.name >> alarm.since) {
      state.alarms.push_back(std::move(alarm));
    } else {
      error = fmt::format("line {} cannot be read", number);
      return std::nullopt;
    }
  }
  if (!station || !log) {
    error = "it names no station or no log";
    return std::nullopt;
  }
  return state;
}

// Makes different spellings of one log compare equal, by an absolute path with links resolved. The
// weak form also takes a log that does not exist yet. Where resolving fails, the path is tidied by
// its text alone.
std::string FirstLogIdentity(const std::string& log) {
  if (log == "-") return log;
  std::error_code failed;
  const std::filesystem::path full = std::filesystem::absolute(log, failed);
  if (failed) return log;
  const std::filesystem::path real = std::filesystem::weakly_canonical(full, failed);
  return failed ? full.lexically_normal().string() : real.string();
}

AlarmStateFile::AlarmStateFile(const std::optional<std::string>& path, std::string station,
                               const std::string& firstLog, const EnvironmentLookup& env) {
  // The parameter is moved from here, so the file name below is built from saved_.
  saved_.station = std::move(station);
  saved_.firstLog = FirstLogIdentity(firstLog);
  if (path) {
    path_ = *path;
  } else if (const std::optional<std::string> folder = DefaultStateFolder(env)) {
    path_ = *folder + "/" + StateFileName(saved_.station);
    // Only the default folder is created when missing; for a path given by the caller, the folder
    // must exist.
    makeFolder_ = true;
  } else {
    Say("no home folder: the alarms' state is not kept (--state names a file for it)");
  }
}

std::vector<report::ToldAlarm> AlarmStateFile::Restore() {
  if (path_.empty()) return {};
  std::string text;
  try {
    text = ReadWhole(path_);
  } catch (const IoError& e) {
    // A missing file is normal at a first run and passes without a word.
    if (e.code() != ENOENT) {
      Say(fmt::format("{}: {}: the alarms start afresh", MessageName(path_), MessageOf(e)));
    }
    return {};
  }
  std::string error;
  const std::optional<SavedState> read = ParseStateText(text, error);
  if (!read) {
    Say(fmt::format("{}: {}: the alarms start afresh", MessageName(path_), error));
    return {};
  }
  // written_ stays unset on this return, so the next Save replaces the file even if no alarm is
  // on.
  if (read->station != saved_.station || read->firstLog != saved_.firstLog) {
    Say(fmt::format("{}: the alarms' state of other logs (station {}, first log {}): not applied",
                    MessageName(path_), MessageName(read->station), MessageName(read->firstLog)));
    return {};
  }
  // Made from what was parsed, including alarm names that are skipped below. If one was skipped,
  // the next Save sees a difference and writes the file without it.
  written_ = StateText(*read);
  const auto systemNow = std::chrono::system_clock::now();
  const auto steadyNow = report::AlarmClock::now();
  std::vector<report::ToldAlarm> told;
  for (const SavedAlarm& alarm : read->alarms) {
    // A word of a newer version names no alarm of ours: forgotten at the next save.
    const std::optional<report::AlarmKind> kind = report::AlarmNamed(alarm.name);
    if (!kind) continue;
    saved_.alarms.push_back(alarm);
    // The file holds wall-clock seconds, but the alarms run on the steady clock, whose values mean
    // nothing in another run. Only the age carries over: an alarm begun 90 s ago gets steadyNow
    // less 90 s.
    const auto ago =
        systemNow - std::chrono::system_clock::time_point(std::chrono::seconds(alarm.since));
    told.push_back(
        {*kind, steadyNow - std::chrono::duration_cast<report::AlarmClock::duration>(ago)});
  }
  return told;
}

void AlarmStateFile::Save(const report::Alarms& alarms) {
  if (path_.empty()) return;
  SavedState now{saved_.station, saved_.firstLog, {}};
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  for (int k = 0; k < report::kAlarmKinds; ++k) {
    const auto kind = static_cast<report::AlarmKind>(k);
    if (!alarms.IsOn(kind)) continue;
    SavedAlarm alarm{report::AlarmName(kind), seconds};
    // An alarm that was already on keeps its first start: on since 1000 and saved again at 1600,
    // it still says 1000. Only a new one gets the present time.
    for (const SavedAlarm& before : saved_.alarms) {
      if (before.name == alarm.name) alarm.since = before.since;
    }
    now.alarms.push_back(std::move(alarm));
  }
  if (written_ && *written_ == StateText(now)) return;
  // Kept even if the write fails, so the start times survive in memory; written_ then stays as it
  // was and a later Save tries again.
  saved_ = std::move(now);
  Write(saved_);
}

void AlarmStateFile::Write(const SavedState& state) {
  const std::string text = StateText(state);
  try {
    // Done at each write, so a folder removed during the run is made again.
    if (makeFolder_) MakeFolders(path_.substr(0, path_.rfind('/')));
    FileReplacement file(path_);
    file.Write(text);
    file.Finish();
    file.Commit();
  } catch (const IoError& e) {
    // Only the first failure in a row is said; the next success says so once and clears the flag.
    if (!failing_) {
      Say(fmt::format("{}: {}: the alarms' state is not kept until it can be written",
                      MessageName(path_), MessageOf(e)));
    }
    failing_ = true;
    return;
  }
  if (failing_) Say(fmt::format("{}: the alarms' state is written again", MessageName(path_)));
  failing_ = false;
  written_ = text;
}

}  // namespace trevolo
