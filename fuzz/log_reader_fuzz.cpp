// The log reader over arbitrary bytes, checked line by line against a plain model of the
// format that keeps the whole file in memory: the same lines, the same line values, the
// same line count and the same number of closed blocks, and never an error for a file
// that can be read.
//
// Input: byte 0 is the compression (signed, so 0 and negative ones come up too); byte 1
// places the text against the reader's 64 KiB buffer: bit 0 puts a long filler line in
// front so that the text begins near the buffer's edge, bit 1 ends that filler with CR
// instead of LF, bits 2..7 are how many bytes of the text still fall before the edge.
// The rest is the file. It is read twice: at once, and as a file that grows while it is
// read, which must give the same reading.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Conversions.h"
#include "FuzzFile.h"
#include "IoError.h"
#include "WindowReading.h"

namespace {

using namespace trevolo;

constexpr std::size_t kBufferEdge = std::size_t{1} << 16;

// What a careful reader of the format expects, worked out on the whole text at once.
struct Expected {
  std::vector<std::string> dataLines;  // as the reader keeps them: 255 characters at most
  int32_t lineCount = 0;
};

// The lines of the text, each cut to its first 255 characters.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    lines.emplace_back(text.substr(start, std::min(stop - start, kMaxLogLine)));
    start = stop + 1;
    if (end != std::string_view::npos && text[end] == '\r' && start < text.size() &&
        text[start] == '\n')
      ++start;
  }
  return lines;
}

Expected Model(std::string_view filler, std::string_view text) {
  Expected e;
  std::vector<std::string> lines;
  if (!filler.empty()) {
    lines.emplace_back(filler.substr(0, kMaxLogLine));
    // A CR that ends the filler and an LF that begins the text are one line end.
    if (filler.back() == '\r' && text.starts_with('\n')) text.remove_prefix(1);
  }
  for (std::string& line : SplitLines(text)) lines.push_back(std::move(line));
  auto marker = [](const std::string& l) { return l.size() >= 22 && l[21] == '*'; };
  for (std::size_t i = 0; i < lines.size();) {
    const std::string* line = &lines[i++];
    ++e.lineCount;
    bool found = true;
    while (marker(*line)) {
      if (i == lines.size()) {  // a marker line at the end brings no data line
        found = false;
        break;
      }
      line = &lines[i++];
      ++e.lineCount;
    }
    if (!found) break;
    e.dataLines.push_back(*line);
  }
  return e;
}

LineValues ModelValues(const std::string& line) {
  std::vector<std::string> fields;
  if (line.size() > 23) {
    std::string field;
    for (std::size_t i = 23; i < line.size(); ++i) {
      if (line[i] == ',') {
        fields.push_back(field);
        field.clear();
      } else {
        field.push_back(line[i]);
      }
    }
    fields.push_back(field);
  }
  auto value = [&](std::size_t n) -> uint64_t {
    return n < fields.size() ? static_cast<uint64_t>(Fi64Val(fields[n])) : 0;
  };
  auto real = [&](std::size_t n) { return static_cast<double>(static_cast<int64_t>(value(n))); };
  LineValues v;
  const std::string stamp = line.substr(0, 21);
  v.Hour = static_cast<uint16_t>(FiVal(stamp.size() > 9 ? stamp.substr(9, 2) : std::string()));
  v.Status = static_cast<uint16_t>(value(0));
  v.TPassCenter = real(1);
  v.APeakCenter = static_cast<uint8_t>(value(3));
  v.TPassRim_1 = real(4);
  v.APeakRim_1 = static_cast<uint8_t>(value(5));
  v.TPassRim_2 = real(6);
  v.APeakRim_2 = static_cast<uint8_t>(value(7));
  v.EllipseShortAxis_mm = real(9);
  v.PrecessionAngle_Degrees = real(10);
  v.DrivePulseWidth =
      static_cast<uint8_t>(((v.Status & 0x100) ? 10 : 0) + ((v.Status & 0x200) ? 20 : 0) +
                           ((v.Status & 0x1000) ? 40 : 0));
  return v;
}

bool Same(const LineValues& a, const LineValues& b) {
  return a.Hour == b.Hour && a.Status == b.Status && a.TPassCenter == b.TPassCenter &&
         a.APeakCenter == b.APeakCenter && a.TPassRim_1 == b.TPassRim_1 &&
         a.APeakRim_1 == b.APeakRim_1 && a.TPassRim_2 == b.TPassRim_2 &&
         a.APeakRim_2 == b.APeakRim_2 && a.EllipseShortAxis_mm == b.EllipseShortAxis_mm &&
         a.PrecessionAngle_Degrees == b.PrecessionAngle_Degrees &&
         a.DrivePulseWidth == b.DrivePulseWidth;
}

// Remembers what the reader showed and the line values as each line reached the events.
class WatchingHost : public WindowClient {
 public:
  explicit WatchingHost(const LogState& state) : state_(state) {}
  void ShowLine(std::string_view stamp, uint16_t Status) override {
    timeStamps.emplace_back(stamp);
    statuses.push_back(Status);
  }
  void BlockClosed() override { ++blocks; }
  void ShowNumerals(const std::array<std::string, 11>&) override { ++numerals; }
  void ShowTotalLines(const std::string& text) override { totalLines.push_back(text); }
  void UncheckForceEnd() override {}
  void ProcessEvents() override { values.push_back(state_.line); }
  bool CloseRequested() override { return false; }

  std::vector<std::string> timeStamps, totalLines;
  std::vector<uint16_t> statuses;
  std::vector<LineValues> values;
  long blocks = 0;
  long numerals = 0;

 private:
  const LogState& state_;
};

// The file grows while it is read: each time the reader reaches its end, the next piece is
// appended and the reader reads on.
class GrowingHost : public WatchingHost, public ReaderQuestions {
 public:
  GrowingHost(const LogState& state, trevolo::fuzz::MemoryFile& file,
              std::vector<std::string_view> pieces)
      : WatchingHost(state), file_(file), pieces_(std::move(pieces)) {}
  AtFileEnd FileEndReached(int, int64_t) override {
    if (next_ == pieces_.size()) return AtFileEnd::End;
    file_.Append(pieces_[next_++]);
    return AtFileEnd::ReadOn;
  }

 private:
  trevolo::fuzz::MemoryFile& file_;
  std::vector<std::string_view> pieces_;
  std::size_t next_ = 0;
};

// The text cut after every CR and LF and after every byte that is a multiple of 7, so that
// line ends, CR LF pairs and lines are split in every way the input brings.
std::vector<std::string_view> Pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '\r' || byte == '\n' || byte % 7 == 0) {
      pieces.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int compression = static_cast<int8_t>(data[0]);
  const uint8_t placement = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  // The filler: a line of "x" whose line end is the last byte before the edge, so that
  // `beforeEdge` bytes of the text still fall into the reader's first buffer.
  static const std::string lf = std::string(kBufferEdge - 1, 'x') + '\n';
  static const std::string cr = lf.substr(0, lf.size() - 1) + '\r';
  std::string_view filler;
  if (placement & 1) {
    const std::size_t beforeEdge = placement >> 2;
    filler = std::string_view((placement & 2) ? cr : lf).substr(beforeEdge);
  }

  static trevolo::fuzz::MemoryFile memory;
  const std::string name = memory.Hold(filler, text);

  LogState state;
  state.block.Compression = compression;
  state.block.ShowNumerals = true;
  WatchingHost host(state);
  try {
    ReadLogFile(name, state, host);
  } catch (const IoError& e) {
    trevolo::fuzz::Fail("the reader failed on a readable file:", e.what());
  }

  const Expected expected = Model(filler, text);
  const std::size_t lines = expected.dataLines.size();
  if (state.reader.Processing) trevolo::fuzz::Fail("Processing still set");
  if (host.timeStamps.size() != lines || host.values.size() != lines ||
      host.statuses.size() != lines) {
    trevolo::fuzz::Fail("data lines", std::to_string(host.timeStamps.size()) + " instead of " +
                                          std::to_string(lines));
  }
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string& line = expected.dataLines[i];
    if (host.timeStamps[i] != line.substr(0, 21))
      trevolo::fuzz::Fail("time stamp of line", std::to_string(i));
    if (!Same(host.values[i], ModelValues(line)))
      trevolo::fuzz::Fail("values of line", std::to_string(i));
    if (host.statuses[i] != host.values[i].Status)
      trevolo::fuzz::Fail("status shown of line", std::to_string(i));
  }
  char count[32];
  std::snprintf(count, sizeof count, "%10d", expected.lineCount);
  if (host.totalLines.size() != 1 || host.totalLines[0] != count) trevolo::fuzz::Fail("line count");
  const long blocks =
      compression <= 1 ? static_cast<long>(lines) : static_cast<long>(lines) / compression;
  if (host.blocks != blocks || host.numerals != blocks) trevolo::fuzz::Fail("closed blocks");

  // The same bytes appended piece by piece while they are read (--follow) give the same
  // reading: a CR at the current end is a whole line end and the LF after it no new line.
  const std::vector<std::string_view> pieces = Pieces(text);
  memory.Hold(filler, pieces[0]);
  LogState grownState;
  grownState.block.Compression = compression;
  grownState.block.ShowNumerals = true;
  GrowingHost grown(grownState, memory, std::vector(pieces.begin() + 1, pieces.end()));
  try {
    ReadLogFile(name, grownState, grown, &grown);
  } catch (const IoError& e) {
    trevolo::fuzz::Fail("the reader failed on a growing file:", e.what());
  }
  if (grown.timeStamps != host.timeStamps || grown.statuses != host.statuses ||
      grown.totalLines != host.totalLines || grown.blocks != host.blocks ||
      grown.values.size() != host.values.size()) {
    trevolo::fuzz::Fail("a growing file read otherwise than the same bytes at once");
  }
  for (std::size_t i = 0; i < lines; ++i) {
    if (!Same(grown.values[i], host.values[i]))
      trevolo::fuzz::Fail("values of line of the growing file", std::to_string(i));
  }
  return 0;
}
