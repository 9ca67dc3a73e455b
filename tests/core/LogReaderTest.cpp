#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Formats.h"
#include "IoError.h"
#include "LogReader.h"
#include "RecordingHost.h"

namespace trevolo {
namespace {

using testing::DataLine;
using testing::RecordingHost;
using testing::TempDir;

// Reads `bytes` as a log file with compression 1, so that every data line closes a block
// and its values can be looked at in the recorded block.
struct Reading {
  LogState state;
  RecordingHost host{state};
  TempDir dir;
  explicit Reading(int compression = 1) { state.block.Compression = compression; }
  void Read(const std::string& bytes) { ReadLogFile(dir.Write("a.log", bytes), state, host); }
};

const char* kFull = "4352,1500,9,180,700,150,800,140,95,12,33";

TEST(LogReader, DataLineFieldsAndNarrowing) {
  struct Case {
    std::string fields;
    uint16_t status;
    double tPassCenter;
    uint8_t aPeakCenter, aPeakRim_1, aPeakRim_2;
    double ellipse, angle;
    uint8_t drive;
  };
  const Case cases[] = {
      {kFull, 4352, 1500, 180, 150, 140, 12, 33, 50},
      {"-1,0,0,-1,0,300,0,256", 65535, 0, 255, 44, 0, 0, 0, 70},
      {"$1300", 0x1300, 0, 0, 0, 0, 0, 0, 70},
      {"$0100", 0x100, 0, 0, 0, 0, 0, 0, 10},
      {"$0200", 0x200, 0, 0, 0, 0, 0, 0, 20},
      {"$1000", 0x1000, 0, 0, 0, 0, 0, 0, 40},
      {"$0400", 0x400, 0, 0, 0, 0, 0, 0, 0},
      {"$10300", 0x300, 0, 0, 0, 0, 0, 0, 30},  // only the low 16 bits are the status
      {"12 ,34", 0, 34, 0, 0, 0, 0, 0, 0},      // a trailing blank spoils field 1
      {"12,,34,7", 12, 0, 7, 0, 0, 0, 0, 0},    // an empty field is 0, later fields stay
      {"1,2,3,4,5,6,7,8,9,10,11,12,13", 1, 2, 4, 6, 8, 10, 11, 0},
      {"0,9007199254740993", 0, 9007199254740992.0, 0, 0, 0, 0, 0, 0},  // nearest double
  };
  for (const Case& c : cases) {
    Reading r;
    r.Read(DataLine(3, c.fields) + "\n");
    ASSERT_EQ(r.host.blocks.size(), 1u) << c.fields;
    const LineValues& v = r.state.line;
    EXPECT_EQ(v.Status, c.status) << c.fields;
    EXPECT_EQ(v.TPassCenter, c.tPassCenter) << c.fields;
    EXPECT_EQ(v.APeakCenter, c.aPeakCenter) << c.fields;
    EXPECT_EQ(v.APeakRim_1, c.aPeakRim_1) << c.fields;
    EXPECT_EQ(v.APeakRim_2, c.aPeakRim_2) << c.fields;
    EXPECT_EQ(v.EllipseShortAxis_mm, c.ellipse) << c.fields;
    EXPECT_EQ(v.PrecessionAngle_Degrees, c.angle) << c.fields;
    EXPECT_EQ(v.DrivePulseWidth, c.drive) << c.fields;
    EXPECT_EQ(r.host.statuses.back(), FormatInt(c.status, 6)) << c.fields;
  }
}

TEST(LogReader, HourFromCharactersTenAndEleven) {
  struct Case {
    std::string line;
    uint16_t hour;
  };
  const Case cases[] = {
      {"10.01.23  7:15:00.000  1", 7},
      {"10.01.23 7::15:00.000  1", 0},
      {"10.01.23 -1:15:00.000  1", 65535},
      {"10.01.23 23:15:00.000  1", 23},
      {"10.01.23 5", 5},  // exactly ten characters: character 10 alone
      {"10.01.23 ", 0},   // fewer than ten
  };
  for (const Case& c : cases) {
    Reading r;
    r.Read(c.line + "\n");
    EXPECT_EQ(r.state.line.Hour, c.hour) << c.line;
  }
}

TEST(LogReader, ShortLinesAreDataLinesWithZeros) {
  Reading r;
  r.Read(DataLine(9, kFull) + "\n" + "\n" + "10.01.23 11:00:00.000 \n");
  ASSERT_EQ(r.host.blocks.size(), 3u);
  // The empty line: time stamp empty, all fields and the hour 0.
  EXPECT_EQ(r.host.timeStamps[1], "");
  EXPECT_EQ(r.host.blocks[1].state.line.Hour, 0);
  EXPECT_EQ(r.host.blocks[1].state.line.Status, 0);
  EXPECT_EQ(r.host.blocks[1].state.line.PrecessionAngle_Degrees, 0);
  // 22 characters: a data line (its 22nd character is no "*"), no fields.
  EXPECT_EQ(r.host.timeStamps[2], "10.01.23 11:00:00.000");
  EXPECT_EQ(r.host.blocks[2].state.line.Hour, 11);
  EXPECT_EQ(r.host.blocks[2].state.line.TPassCenter, 0);
  EXPECT_EQ(r.host.blocks[2].state.line.DrivePulseWidth, 0);
}

TEST(LogReader, MarkerLinesAreSkippedWithoutAnyEffect) {
  Reading r;
  const std::string marker = "10.01.23 12:00:00.000* drive 0300";
  r.Read(DataLine(9, kFull) + "\n" + marker + "\n" + marker + "\n" + DataLine(10, "1,2") + "\n");
  ASSERT_EQ(r.host.blocks.size(), 2u);
  EXPECT_EQ(r.host.timeStamps.size(), 2u);
  EXPECT_EQ(r.host.eventRounds, 2);  // no event processing for marker lines
  EXPECT_EQ(r.state.line.Hour, 10);
  EXPECT_EQ(r.host.totalLines.back(), "         4");  // every line read counts
}

// Mended: a file that ends with a marker line yields no extra all-zero data line.
TEST(LogReader, MarkerLineAtTheEndAddsNoDataLine) {
  for (const char* ending : {"", "\n"}) {
    Reading r;
    r.Read(DataLine(9, kFull) + "\n" + "10.01.23 12:00:00.000* stop" + ending);
    EXPECT_EQ(r.host.blocks.size(), 1u) << "ending '" << ending << "'";
    EXPECT_EQ(r.state.line.Status, 4352);
    EXPECT_EQ(r.host.totalLines.back(), "         2");
  }
}

TEST(LogReader, LineEndsAllGiveTheSameLines) {
  const std::string a = DataLine(1, "1,2"), b = DataLine(2, "3,4"), c = DataLine(3, "5,6");
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    Reading r;
    r.Read(a + eol + b + eol + c + eol);
    ASSERT_EQ(r.host.timeStamps.size(), 3u) << "eol " << int(eol[0]);
    EXPECT_EQ(r.host.blocks[1].state.line.TPassCenter, 4);
    EXPECT_EQ(r.host.blocks[2].state.line.Hour, 3);
  }
  // A blank last line is a data line; a last line without line end is a line.
  Reading blank;
  blank.Read(a + "\n\n");
  EXPECT_EQ(blank.host.blocks.size(), 2u);
  Reading noEnd;
  noEnd.Read(a + "\n" + b);
  EXPECT_EQ(noEnd.host.blocks.size(), 2u);
  // LF CR is two line ends: an empty line between.
  Reading lfcr;
  lfcr.Read(a + "\n\r" + b + "\n");
  EXPECT_EQ(lfcr.host.blocks.size(), 3u);
}

// The reader works through a 64 KiB buffer; lines and CR LF pairs that straddle its
// edge must come out as if the file were read in one piece.
TEST(LogReader, LinesAcrossTheReadBufferEdge) {
  const std::string tail =
      DataLine(2, "21") + "\r\n" + DataLine(3, "22") + "\r" + DataLine(4, "23");
  for (std::size_t length : {65534u, 65535u, 65536u, 65537u, 131071u}) {
    for (bool marker : {true, false}) {
      // A first line of `length` characters, so that its line end falls at the edge.
      std::string first = DataLine(1, "20,5,0,9,") + std::string(length - 32, '7');
      if (marker) first[21] = '*';
      Reading r;
      r.Read(first + "\r\n" + tail);
      const std::size_t data = marker ? 3 : 4;
      ASSERT_EQ(r.host.timeStamps.size(), data) << length << " marker " << marker;
      EXPECT_EQ(r.host.totalLines.back(), "         4") << length;
      EXPECT_EQ(r.host.blocks.back().state.line.Status, 23) << length;
      EXPECT_EQ(r.host.blocks[data - 3].state.line.Status, 21) << length;
      if (!marker) {
        EXPECT_EQ(r.host.blocks[0].state.line.Status, 20) << length;
        EXPECT_EQ(r.host.blocks[0].state.line.APeakCenter, 9) << length;
      }
    }
  }
}

// ---- a file that grows while it is read (the test's own FileEndReached) ----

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

TEST(LogReader, OnlyTheFirst255CharactersOfALineCount) {
  // Field 11 starts at character 250 and is cut after 255: "123456" of "1234567".
  std::string fields = "1,2,3,4,5,6,7,8,9,10,";
  std::string line = DataLine(4, fields);
  line.insert(line.size() - 3, std::string(249 - line.size(), '0'));  // pad field 10
  ASSERT_EQ(line.size(), 249u);
  line += "1234567,99," + std::string(40, '9');
  Reading r;
  r.Read(line + "\n" + DataLine(5, "7") + "\n");
  ASSERT_EQ(r.host.blocks.size(), 2u);
  EXPECT_EQ(r.host.blocks[0].state.line.EllipseShortAxis_mm, 10);
  EXPECT_EQ(r.host.blocks[0].state.line.PrecessionAngle_Degrees, 123456);
  EXPECT_EQ(r.host.blocks[1].state.line.Status, 7);  // the rest of the long line is gone
}

TEST(LogReader, NulAndHighBytesArePlainCharacters) {
  std::string line = DataLine(6, "5,6");
  line[15] = '\0';
  line += std::string("\xff,7", 3);
  Reading r;
  r.Read(line + "\n");
  ASSERT_EQ(r.host.timeStamps.size(), 1u);
  EXPECT_EQ(r.host.timeStamps[0].size(), 21u);
  EXPECT_EQ(r.state.line.Hour, 6);
  EXPECT_EQ(r.state.line.TPassCenter, 0);  // "6\xff" is no number
}

TEST(LogReader, EmptyFileOnlyShowsTheLineCount) {
  Reading r;
  r.state.reader.ForceEnd = true;
  r.Read("");
  EXPECT_EQ(r.host.uncheckCalls, 1);
  EXPECT_FALSE(r.state.reader.ForceEnd);
  EXPECT_TRUE(r.host.timeStamps.empty());
  EXPECT_EQ(r.host.totalLines, std::vector<std::string>{"         0"});
  EXPECT_FALSE(r.state.reader.Processing);
}

TEST(LogReader, ForceEndDuringEventsEndsTheFileAfterThatLine) {
  Reading r(3);
  std::string log;
  for (int i = 0; i < 10; ++i) log += DataLine(1, std::to_string(i)) + "\n";
  r.host.duringEvents = [&](int line) {
    if (line == 5) r.state.reader.ForceEnd = true;
  };
  r.Read(log);
  EXPECT_EQ(r.host.timeStamps.size(), 5u);
  EXPECT_EQ(r.state.line.Status, 4);
  EXPECT_EQ(r.host.blocks.size(), 1u);
  EXPECT_EQ(r.state.block.NAverage, 2);  // the open block stays open
  EXPECT_FALSE(r.state.reader.Processing);
  // The next file starts with the stop request cleared and is read in full.
  r.host.duringEvents = nullptr;
  r.Read(log);
  EXPECT_EQ(r.host.timeStamps.size(), 15u);
}

// A named pipe chosen as a log must not hang the window in the open: with nobody
// writing to it, it reads as an empty file.
TEST(LogReader, NamedPipeWithoutWriterReadsAsEmpty) {
  Reading r;
  const std::string fifo = r.dir.path() + "/pipe.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ReadLogFile(fifo, r.state, r.host);
  EXPECT_EQ(r.host.totalLines, std::vector<std::string>{"         0"});
  EXPECT_FALSE(r.state.reader.Processing);
}

TEST(LogReader, SecondCallWhileProcessingChangesNothing) {
  Reading r;
  r.state.reader.Processing = true;
  r.state.reader.ForceEnd = true;
  r.Read(DataLine(1, kFull) + "\n");
  EXPECT_EQ(r.host.uncheckCalls, 0);
  EXPECT_TRUE(r.state.reader.ForceEnd);
  EXPECT_TRUE(r.host.timeStamps.empty());
  EXPECT_TRUE(r.host.totalLines.empty());
  EXPECT_TRUE(r.state.reader.Processing);
}

TEST(LogReader, NestedCallDuringEventsReturnsAtOnce) {
  Reading r;
  const std::string name = r.dir.Write("b.log", DataLine(1, "1") + "\n" + DataLine(2, "2") + "\n");
  r.host.duringEvents = [&](int) { ReadLogFile(name, r.state, r.host); };
  ReadLogFile(name, r.state, r.host);
  EXPECT_EQ(r.host.timeStamps.size(), 2u);
  EXPECT_EQ(r.host.totalLines.size(), 1u);
}

TEST(LogReader, FailuresCarryTheMessageAndLeaveTheReaderFree) {
  struct Case {
    std::string name;
    std::string message;
  };
  TempDir dir;
  const Case cases[] = {
      {dir.path() + "/missing.log", "File not found"},
      {dir.path(), "Access denied"},  // a folder is no log
      {dir.path() + "/missing/a.log", "File not found"},
      {dir.path() + "/" + std::string(300, 'n') + ".log", "Invalid filename"},
  };
  for (const Case& c : cases) {
    LogState state;
    RecordingHost host(state);
    try {
      ReadLogFile(c.name, state, host);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_FALSE(state.reader.Processing) << c.name;
    EXPECT_TRUE(host.totalLines.empty()) << c.name;
  }
}

}  // namespace
}  // namespace trevolo
