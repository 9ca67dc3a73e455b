// A log that grows or is rewritten while it is read: the reader asks at its end how to go
// on (ReaderQuestions::FileEndReached), and the test's own answers steer it.
#include <gtest/gtest.h>

#include <fstream>

#include "LogReader.h"
#include "RecordingHost.h"

namespace trevolo {
namespace {

using testing::DataLine;
using testing::Reading;
using testing::RecordingHost;
using testing::TempDir;

// At each end of the file, appends the next piece and has the reader read on; at the end
// of the pieces, the file ends.
class GrowingHost : public RecordingHost, public ReaderQuestions {
 public:
  GrowingHost(LogState& state, std::string path, std::vector<std::string> pieces)
      : RecordingHost(state), path_(std::move(path)), pieces_(std::move(pieces)) {}
  AtFileEnd FileEndReached(int, int64_t) override {
    if (next_ == pieces_.size()) return AtFileEnd::End;
    std::ofstream(path_, std::ios::binary | std::ios::app) << pieces_[next_++];
    return AtFileEnd::ReadOn;
  }

 private:
  std::string path_;
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
};

TEST(LogReader, AFileReadOnAtItsEndGivesTheLinesOfTheWholeFile) {
  const std::string a = DataLine(1, "1,2"), b = DataLine(2, "3,4"), c = DataLine(3, "5,6");
  std::string marker = DataLine(4, "7");
  marker[21] = '*';
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // the first is there before the reading starts
  };
  const Case cases[] = {
      // A CR at the end is a whole line end; the LF that comes next belongs to it.
      {"CrLfSplit", {a + "\r", "\n" + b + "\r", "\n" + c + "\r\n"}},
      {"CrOnly", {a + "\r", b + "\r", c + "\r"}},
      // LF CR stays two line ends, even with the CR in the next piece.
      {"LfThenCr", {a + "\n", "\r" + b + "\n"}},
      {"MidLine", {a + "\n" + b.substr(0, 10), b.substr(10) + "\n" + c.substr(0, 1), c.substr(1)}},
      {"MarkerLineSplit", {a + "\n" + marker.substr(0, 22), marker.substr(22) + "\n", b + "\n"}},
      {"NothingNew", {a + "\n", "", "", b}},
      {"EmptyAtFirst", {"", a.substr(0, 3), a.substr(3) + "\r", "\n"}},
  };
  for (const Case& c : cases) {
    std::string whole;
    for (const std::string& piece : c.pieces) whole += piece;
    Reading plain;
    plain.Read(whole);
    LogState state;
    state.block.Compression = 1;
    TempDir dir;
    const std::string path = dir.Write("a.log", c.pieces[0]);
    GrowingHost host(state, path, std::vector(c.pieces.begin() + 1, c.pieces.end()));
    ReadLogFile(path, state, host, &host);
    EXPECT_EQ(host.timeStamps, plain.host.timeStamps) << c.name;
    EXPECT_EQ(host.statuses, plain.host.statuses) << c.name;
    EXPECT_EQ(host.totalLines, plain.host.totalLines) << c.name;
  }
}

// The host ends the file at its end, then more is written (a station that finished its
// last line after the follower let a newer log take over): the line held back is the last
// one, nothing written after it is read, and the host is asked once.
TEST(LogReader, AFileEndedByTheHostStaysEnded) {
  const std::string a = DataLine(1, "1"), b = DataLine(2, "2"), c = DataLine(3, "3");
  class EndingOnce : public RecordingHost, public ReaderQuestions {
   public:
    using RecordingHost::RecordingHost;
    AtFileEnd FileEndReached(int, int64_t) override {
      if (++calls == 1) std::ofstream(path, std::ios::binary | std::ios::app) << later;
      return AtFileEnd::End;
    }
    std::string path, later;
    int calls = 0;
  };
  struct Case {
    const char* name;
    std::string bytes, later;
    std::vector<std::string> statuses;
  };
  const Case cases[] = {
      {"HeldLine", a + "\n" + b.substr(0, 12), b.substr(12) + "\n" + c + "\n",
       {StatusText(1), StatusText(0)}},
      {"WholeLines", a + "\n" + b + "\n", c + "\n", {StatusText(1), StatusText(2)}},
      {"CrAtTheEnd", a + "\r", "\n" + c + "\n", {StatusText(1)}},
  };
  for (const Case& c : cases) {
    LogState state;
    state.block.Compression = 1;
    TempDir dir;
    EndingOnce host(state);
    host.path = dir.Write("a.log", c.bytes);
    host.later = c.later;
    ReadLogFile(host.path, state, host, &host);
    EXPECT_EQ(host.calls, 1) << c.name;
    EXPECT_EQ(host.statuses, c.statuses) << c.name;
  }
}

// A file rewritten from its start: the line without its end is finished as the end of a
// file finishes a last line (a takeover or a stop would count it too), then the lines are
// counted from 1 again, while the blocks go on.
TEST(LogReader, StartAgainReadsTheFileFromItsStart) {
  const std::string a = DataLine(1, "1"), b = DataLine(2, "2"), c = DataLine(3, "3");
  class Rewriting : public RecordingHost, public ReaderQuestions {
   public:
    using RecordingHost::RecordingHost;
    AtFileEnd FileEndReached(int, int64_t offset) override {
      offsets.push_back(offset);
      if (offsets.size() > 1) return AtFileEnd::End;
      testing::WriteBytes(path, rewritten);
      return AtFileEnd::StartAgain;
    }
    std::string path, rewritten;
    std::vector<int64_t> offsets;
  };
  LogState state;
  state.block.Compression = 2;
  TempDir dir;
  Rewriting host(state);
  host.path = dir.Write("a.log", a + "\n" + b + "\n" + b + "\n" + c.substr(0, 12));
  host.rewritten = c + "\r";
  ReadLogFile(host.path, state, host, &host);
  ASSERT_EQ(host.offsets.size(), 2u);
  EXPECT_EQ(host.offsets[1], static_cast<int64_t>(host.rewritten.size()));
  EXPECT_EQ(host.statuses,
            (std::vector<std::string>{StatusText(1), StatusText(2), StatusText(2),
                                      StatusText(0),  // the held start of line 4, finished
                                      StatusText(3)}));
  EXPECT_EQ(host.blocks.size(), 2u);
  EXPECT_EQ(host.totalLines, std::vector<std::string>{"         1"});
}

}  // namespace
}  // namespace trevolo
