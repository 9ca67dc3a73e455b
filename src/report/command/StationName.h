#pragma once
// The station's name: what tells one station's metrics, page, JSON, summary and alarms from
// another's where several stations meet (one textfile folder, one Prometheus, one
// operator's mailbox). It is given with --station or taken from the folder of the last log.
#include <string>
#include <string_view>
#include <vector>

namespace trevolo {

// The rule, as a refusal says it. Plain ASCII, so that the name is the same word in a
// Prometheus label, a file name, a page's title and a shell variable.
inline constexpr std::string_view kStationNameRule =
    "letters, digits, \"_\", \"-\" and \".\", 1 to 64 characters";

bool IsStationName(std::string_view name);

// The name a run without --station takes: that of the folder the last log lies in, from its
// real path (a link followed, "." and ".." resolved, so never "."), or "stdin" where the
// last log is standard input, which lies in no folder. The name may break the rule ("/" has
// none, a folder may hold a blank); the caller refuses it then.
struct FolderStation {
  std::string folder;  // the real path of that folder; empty for standard input
  std::string name;
};
FolderStation FolderStationOf(const std::vector<std::string>& logs);

}  // namespace trevolo
