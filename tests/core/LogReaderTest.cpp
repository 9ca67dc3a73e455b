#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Formats.h"
#include "IoError.h"
#include "LogReader.h"
#include "RecordingHost.h"

namespace trevolo {
namespace {

using testing::DataLine;
using testing::Reading;
using testing::RecordingHost;
using testing::TempDir;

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

// While a pipe's writer stays silent, the window's tick of the wait comes (not the tick
// after a line), and Force end set there or a close requested ends the file at once: the
// unfinished line is no data line, and the line count is shown.
TEST(LogReader, ForceEndOrACloseInTheTickOfAWaitEndsThePipe) {
  class Waiting : public RecordingHost {
   public:
    explicit Waiting(LogState& state) : RecordingHost(state), state_(state) {}
    void ProcessEventsWhileWaiting() override {
      if (++waits == 3) (close ? closing : state_.reader.ForceEnd) = true;
    }
    bool CloseRequested() override { return closing; }
    bool close = false, closing = false;
    int waits = 0;

   private:
    LogState& state_;
  };
  for (bool close : {false, true}) {
    Reading r;
    const std::string fifo = r.dir.path() + "/pipe.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a writer that stays
    ASSERT_GE(writer, 0);
    const std::string bytes = DataLine(5, "42,100") + "\n" + "10.01.23 05:15";
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    Waiting host(r.state);
    host.close = close;
    ReadLogFile(fifo, r.state, host);
    ::close(writer);
    EXPECT_EQ(host.waits, 3) << close;
    EXPECT_EQ(host.eventRounds, 1) << close;  // the one data line's
    EXPECT_EQ(host.statuses, std::vector<std::string>{StatusText(42)}) << close;
    EXPECT_EQ(host.totalLines, std::vector<std::string>{"         1"}) << close;
    EXPECT_FALSE(r.state.reader.Processing) << close;
  }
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
