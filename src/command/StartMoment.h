#pragma once
// When the command began, to tell a log made while it started from one that was there
// before (LogsIn, Follow.h). The folder can only be listed once the program has loaded,
// some milliseconds after it began; a log made in between is in that listing all the same.
// So a log in the listing counts as made while the command starts when its time of making
// lies between a second before the process began and a second after the listing. The
// second covers the grain of the clocks: the process's start is known to a clock tick
// (1/100 s), file times come from the kernel's coarse clock, and some file systems keep
// whole seconds. Outside it the times are not trusted: a log moved in keeps its own, and a
// network folder's come from another machine's clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trevolo {

// A moment on the wall clock (CLOCK_REALTIME): nanoseconds since the epoch.
using WallTime = int64_t;

// The process's start in /proc/<pid>/stat (its 22nd field), in clock ticks since boot;
// none when the text holds none. The name (2nd field) may hold blanks and ')'.
std::optional<uint64_t> StartTicks(std::string_view stat);

// When this process began, on the wall clock; none where /proc cannot tell.
std::optional<WallTime> ProcessBegan();

// The rule above: whether a file made at `made` counts as made while the command started,
// the process having begun at `began` and the folder being listed at `listed`.
bool MadeWhileStarting(WallTime made, WallTime began, WallTime listed);

// The same for the file the folder holds at `path` (a link as the link), made when its
// birth time says where the file system keeps it, else when its change time says, and
// listed now. `began`: ProcessBegan(); without it the listing's moment stands for the
// process's start.
bool MadeWhileStarting(const std::string& path, std::optional<WallTime> began);

}  // namespace trevolo
