#include "StartMoment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>

namespace trevolo {
namespace {

constexpr WallTime kSecond = 1'000'000'000;

WallTime Nanoseconds(const timespec& t) {
  return static_cast<WallTime>(t.tv_sec) * kSecond + t.tv_nsec;
}

WallTime Now(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return Nanoseconds(t);
}

}  // namespace

std::optional<uint64_t> StartTicks(std::string_view stat) {
  // The name is the only field that may hold blanks, and it ends at the last ')'.
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(nameEnd + 1);
  // After the name: the state (3rd field) up to the start (22nd).
  for (int field = 3; field < 22; ++field) {
    const std::size_t blank = rest.find(' ', 1);
    if (blank == std::string_view::npos) return std::nullopt;
    rest = rest.substr(blank);
  }
  rest.remove_prefix(1);
  uint64_t ticks = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), ticks);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return ticks;
}

std::optional<WallTime> ProcessBegan() {
  std::ifstream in("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<uint64_t> ticks = StartTicks(stat);
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (!ticks || perSecond <= 0) return std::nullopt;
  // The ticks count from boot on the clock that goes on through a suspend, CLOCK_BOOTTIME;
  // the wall clock's moment of boot is its distance from that clock now.
  const WallTime boot = Now(CLOCK_REALTIME) - Now(CLOCK_BOOTTIME);
  return boot + static_cast<WallTime>(*ticks / perSecond) * kSecond +
         static_cast<WallTime>(*ticks % perSecond) * kSecond / perSecond;
}

bool MadeWhileStarting(WallTime made, WallTime began, WallTime listed) {
  return made >= began - kSecond && made <= listed + kSecond;
}

bool MadeWhileStarting(const std::string& path, std::optional<WallTime> began) {
  struct statx x {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &x) != 0) {
    return false;
  }
  const statx_timestamp& t = (x.stx_mask & STATX_BTIME) ? x.stx_btime : x.stx_ctime;
  const WallTime made = static_cast<WallTime>(t.tv_sec) * kSecond + t.tv_nsec;
  const WallTime listed = Now(CLOCK_REALTIME);
  return MadeWhileStarting(made, began.value_or(listed), listed);
}

}  // namespace trevolo
