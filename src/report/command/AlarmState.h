#pragma once
// The alarms' state of a followed station, kept across runs: which alarms were told as
// begun and not yet as ended. A restart (after SIGTERM, a crash, kill -9) restores it before
// the first log is read, so an alarm still on is not told again, an end is told once, and
// the alarm reads on (Alarms::IsOn, which the metrics read too) from the run's start.
//
// The file is small text, replaced whole (FileReplacement.h) each time the set of alarms
// told changes, right after they are announced:
//
//   trevolo2212-report alarm state 1
//   station hall
//   log /var/log/trevolo2212/hall/2027-01-04.log
//   alarm silence 1767520800
//
// The first line names the format and its version; then the station, the real path of the
// first log named ("-": standard input), and one line per alarm told, by its TREVOLO_ALARM
// word and the Unix time (seconds) it began. A path's "\" and line end are written "\\" and
// "\n". A state whose station or first log differs belongs to other logs and is not applied.
//
// The first log rather than every log: a service names its station's logs by a wildcard,
// so a restart may name newer logs than the run before, while the first stays the same.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Alarms.h"

namespace trevolo {

// A variable of the environment, or null: getenv, or a table in tests.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The folder of the state by default: the first path of $STATE_DIRECTORY (systemd's
// StateDirectory=, a ":"-separated list), else $XDG_STATE_HOME/trevolo2212, else
// $HOME/.local/state/trevolo2212 (the home from the user database without HOME). Empty
// values and relative ones count as unset, as the XDG rules say. None without any home.
std::optional<std::string> DefaultStateFolder(const EnvironmentLookup& env);
// The state's name in that folder: "STATION.state".
std::string StateFileName(const std::string& station);

struct SavedAlarm {
  std::string name;   // its TREVOLO_ALARM word
  int64_t since = 0;  // Unix seconds, when it began
  bool operator==(const SavedAlarm&) const = default;
};

struct SavedState {
  std::string station;
  std::string firstLog;  // the real path of the first log; "-" for standard input
  std::vector<SavedAlarm> alarms;
  bool operator==(const SavedState&) const = default;
};

std::string StateText(const SavedState& state);
// None, with `error`, for a text that is no state of this format and version.
std::optional<SavedState> ParseStateText(std::string_view text, std::string& error);

// The real path a state records for the first log: links and "." resolved (as far as the
// path exists), "-" as it is.
std::string FirstLogIdentity(const std::string& log);

class AlarmStateFile {
 public:
  // `path`: --state; none for the default place (DefaultStateFolder, the folders made as
  // needed, mode 0700). `firstLog` as named.
  AlarmStateFile(const std::optional<std::string>& path, std::string station,
                 const std::string& firstLog, const EnvironmentLookup& env = ::getenv);

  // The alarms an earlier run of these logs left on, for the Alarms' start. A state that
  // cannot be read, or belongs to other logs, is said on standard error and not applied; no
  // file is no state.
  std::vector<report::ToldAlarm> Restore();
  // Writes the alarms told (Alarms::IsOn), when they differ from the file's. A failure is
  // said on standard error, once until the state is written again; the run goes on.
  void Save(const report::Alarms& alarms);

  const std::string& path() const { return path_; }

 private:
  void Write(const SavedState& state);

  std::string path_;  // empty: no place for a state (no home)
  bool makeFolder_ = false;
  SavedState saved_;                    // what the file holds, or is to hold
  std::optional<std::string> written_;  // the text last read or written
  bool failing_ = false;
};

}  // namespace trevolo
