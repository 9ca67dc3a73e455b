// Bad log files replayed through the real window: whatever a station or a crash left
// behind, the run ends through "Stopped", the user sees what went wrong in the system's
// own words (or nothing, where the bytes are merely odd), and the boxes and the graph hold
// what the lines before the fault gave.
//
// Every row chooses two files: a good one, then the bad one; both are run with
// compression 2, so each pair of data lines gives one sample of trace 2 (the average
// centre pass time, at scale 1 and offset 0).
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "IoError.h"
#include "SettingsTestSupport.h"
#include "WindowFixture.h"

namespace trevolo {
namespace {

using testing::DataLine;

// What the user sees once the run is over.
struct Outcome {
  std::string messages;   // all the user was shown, "|" between two messages
  std::string timeStamp;  // the bytes of the last time stamp shown
  std::string status;
  std::string totalLines;
  std::vector<double> samples;  // trace 2 samples the bad file added, oldest first
};

// The good file in front of every bad one: one block, sample 101.
const std::string kGoodLog =
    DataLine(5, "42,100,0,0,0,0,0,0,0,0,0") + "\n" + DataLine(5, "42,102") + "\n";
const std::string kGoodStamp = "10.01.23 05:15:00.000";

std::string Lines(int hour, std::initializer_list<const char*> fields, const std::string& eol) {
  std::string text;
  for (const char* f : fields) text += DataLine(hour, f) + eol;
  return text;
}

// Bytes as a crash might leave them: every value, line ends among them.
std::string Junk(std::size_t size) {
  std::mt19937 random(2212);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

void Write(const std::string& path, const std::string& bytes) {
  testing::WriteBytes(path, bytes);
}

struct BadLog {
  const char* what;
  const char* folder;  // of the selection, below the test folder; "" is the test folder
  const char* name;    // the bad file
  std::function<void(const std::string& path)> make;
  // Runs after Open, before Process: may delete the file or arrange a user's action.
  std::function<void(TFrmMain& window, const std::string& path)> beforeProcess;
  Outcome expected;
  bool expectedByReader = false;  // the outcome is what the log reader alone gives
};

const std::string kNulStamp = std::string(
    "10.01.23 0\0"
    "7:15:00.000",
    21);

const BadLog kBadLogs[] = {
    {"binary junk after good lines",
     "",
     "junk.log",
     [](const std::string& p) {
       Write(p, Lines(6, {"7,300", "7,302", "7,304"}, "\n") + Junk(64 * 1024));
     },
     nullptr,
     {},
     true},
    {"NUL bytes inside lines",
     "",
     "nul.log",
     [](const std::string& p) {
       Write(p,
             DataLine(6, "7,100") + "\n" + kNulStamp + "  8,2" + std::string(1, '\0') + "00,0\n");
     },
     nullptr,
     {"", kNulStamp, "     8", "         2", {50}}},
    {"a 10 MB line without a line end",
     "",
     "long.log",
     [](const std::string& p) {
       Write(p, DataLine(7, "6,200") + "\n" + DataLine(7, "5,300,0,1,") +
                    std::string(10'000'000, '9'));
     },
     nullptr,
     {"", "10.01.23 07:15:00.000", "     5", "         2", {250}}},
    {"CR-only line ends",
     "",
     "cr.log",
     [](const std::string& p) {
       Write(p, Lines(8, {"1,10", "2,20", "3,30", "4,40"}, "\r"));
     },
     nullptr,
     {"", "10.01.23 08:15:00.000", "     4", "         4", {15, 35}}},
    {"a last line cut short by a crash",
     "",
     "cut.log",
     [](const std::string& p) { Write(p, DataLine(8, "9,400,0,12") + "\n" + "10.01.23 08:15:0"); },
     nullptr,
     {"", "10.01.23 08:15:0", "     0", "         2", {200}}},
    {"an empty file",
     "",
     "empty.log",
     [](const std::string& p) { Write(p, ""); },
     nullptr,
     {"", kGoodStamp, "    42", "         0", {}}},
    {"a folder",
     "",
     "folder.log",
     [](const std::string& p) { std::filesystem::create_directory(p); },
     nullptr,
     {"Access denied", kGoodStamp, "    42", "         2", {}}},
    {"a missing file",
     "",
     "missing.log",
     [](const std::string&) {},
     nullptr,
     {"File not found", kGoodStamp, "    42", "         2", {}}},
    {"a file deleted between Open and Process",
     "",
     "gone.log",
     [](const std::string& p) {
       Write(p, Lines(9, {"1,1", "1,1"}, "\n"));
     },
     [](TFrmMain&, const std::string& p) { std::filesystem::remove(p); },
     {"File not found", kGoodStamp, "    42", "         2", {}}},
    {"a file deleted while it is read",
     "",
     "vanishing.log",
     [](const std::string& p) {
       Write(p, Lines(9, {"1,10", "2,20", "3,30", "4,40", "5,50", "6,60"}, "\n"));
     },
     [](TFrmMain& w, const std::string& p) {
       // The user's file manager removes it while its first line is handled; what is
       // open stays readable, so the file is read to its end.
       auto once = std::make_shared<QMetaObject::Connection>();
       *once =
           QObject::connect(w.TbxStatus, &QLineEdit::textChanged, [once, p](const QString& status) {
             if (status != "     1") return;
             std::filesystem::remove(p);
             QObject::disconnect(*once);
           });
     },
     {"", "10.01.23 09:15:00.000", "     6", "         6", {15, 35, 55}}},
    {"folder and file names with blanks and non-ASCII UTF-8",
     "Messreihe Größe 2 °C",
     "Pendel Lauf ü 1.log",
     [](const std::string& p) {
       Write(p, Lines(10, {"3,500", "3,510"}, "\n"));
     },
     nullptr,
     {"", "10.01.23 10:15:00.000", "     3", "         2", {505}}},
};

void PrintTo(const BadLog& row, std::ostream* os) {
  *os << row.what;
}

// What the log reader alone makes of the same two files, with the same compression.
Outcome ByReader(const std::string& good, const std::string& bad) {
  LogState state;
  state.block.Compression = 2;
  testing::RecordingHost host(state);
  Outcome out;
  std::size_t blocksBefore = 0;
  for (const std::string* file : {&good, &bad}) {
    try {
      ReadLogFile(*file, state, host);
    } catch (const IoError& e) {
      out.messages += (out.messages.empty() ? "" : "|") + std::string(e.what());
    }
    if (file == &good) blocksBefore = host.blocks.size();
  }
  out.timeStamp = host.timeStamps.back();
  out.status = host.statuses.back();
  out.totalLines = host.totalLines.back();
  for (std::size_t b = blocksBefore; b < host.blocks.size(); ++b) {
    out.samples.push_back(host.blocks[b].state.block.AvTPassCenter);
  }
  return out;
}

class BadLogsTest : public testing::WindowTest, public ::testing::WithParamInterface<BadLog> {
 protected:
  // The newest `count` samples of trace 2, oldest first.
  std::vector<double> Newest(int count) const {
    std::vector<double> out;
    for (int i = window->store.NPoints() - count + 1; i <= window->store.NPoints(); ++i) {
      out.push_back(window->store.Value(2, i));
    }
    return out;
  }
};

TEST_P(BadLogsTest, TheRunEndsThroughStoppedAndKeepsWhatTheGoodLinesGave) {
  const BadLog& row = GetParam();
  const std::string folder = row.folder[0] ? Path(row.folder) + "/" : dir.path() + "/";
  std::filesystem::create_directories(folder);
  Write(folder + "good.log", kGoodLog);
  const std::string bad = folder + row.name;
  row.make(bad);
  const Outcome expected = row.expectedByReader ? ByReader(folder + "good.log", bad) : row.expected;
  if (row.expectedByReader) {
    EXPECT_EQ(expected.messages, "");
    EXPECT_GT(expected.samples.size(), 10u) << "junk that gives no data lines tests little";
  }

  TFrmMain& w = Start();
  // Names as the dialog hands them over: decoded the way Qt decodes every file name.
  dialogAnswer = QStringList{QFile::decodeName(QByteArray::fromStdString(folder + "good.log")),
                             QFile::decodeName(QByteArray::fromStdString(bad))};
  w.ButtOpen->click();
  ASSERT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();
  if (row.beforeProcess) row.beforeProcess(w, bad);
  w.TbxCompression->setText("2");
  w.ButtProcess->click();

  // Two files: read, move on, read, to tStopped, "Stopped"; a run that stalls fails here.
  EXPECT_EQ(TickUntilIdle(50), 5);
  EXPECT_EQ(w.TbxProcessing->text().toStdString(), "Stopped");
  EXPECT_TRUE(w.ButtOpen->isEnabled());
  EXPECT_TRUE(w.ButtProcess->isEnabled());
  EXPECT_FALSE(w.log.reader.Processing);

  EXPECT_EQ(messages.join("|").toStdString(), expected.messages);
  EXPECT_EQ(w.TbxTimeStamp->text().toLatin1().toStdString(), expected.timeStamp);
  EXPECT_EQ(w.TbxStatus->text().toStdString(), expected.status);
  EXPECT_EQ(w.TbxTotalLines->text().toStdString(), expected.totalLines);
  // Exactly the good file's sample and the bad file's ones, and nothing before them.
  std::vector<double> trace{0, 101};
  trace.insert(trace.end(), expected.samples.begin(), expected.samples.end());
  EXPECT_EQ(Newest(static_cast<int>(trace.size())), trace);
  EXPECT_EQ(QFile::encodeName(w.TbxPath->text()).toStdString(), folder);

  w.TimerTimer();
  EXPECT_EQ(w.TbxProcessing->text().toStdString(), "Idle");
}

INSTANTIATE_TEST_SUITE_P(Rows, BadLogsTest, ::testing::ValuesIn(kBadLogs),
                         [](const ::testing::TestParamInfo<BadLog>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// A log the user may not read: staged as an unprivileged user in a forked child, since
// the tests may well run as root, for whom no file is unreadable.
class UnreadableLogTest : public testing::WindowTest {};

TEST_F(UnreadableLogTest, IsReportedAsAccessDeniedAndTheRunEnds) {
  Write(Path("good.log"), kGoodLog);
  Write(Path("secret.log"), DataLine(9, "1,1") + "\n" + DataLine(9, "1,1") + "\n");
  ASSERT_EQ(::chmod(Path("secret.log").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged user may enter
  TFrmMain& w = Start();
  dialogAnswer = QStringList{QString::fromStdString(Path("good.log")),
                             QString::fromStdString(Path("secret.log"))};
  w.ButtOpen->click();  // still privileged: "LastPath" is written here
  ASSERT_TRUE(messages.isEmpty()) << messages.join(", ").toStdString();

  const testing::ChildOutcome outcome = testing::RunInChild([&] {
    testing::BecomeUnprivileged();
    if (::access(Path("secret.log").c_str(), R_OK) == 0) {
      throw testing::CannotStage("file modes are not enforced here");
    }
    w.TbxCompression->setText("2");
    w.ButtProcess->click();
    const int ticks = TickUntilIdle(50);
    return std::to_string(ticks) + " ticks|" + messages.join(",").toStdString() + "|" +
           w.TbxProcessing->text().toStdString() + "|" + w.TbxTimeStamp->text().toStdString() +
           "|" + w.TbxTotalLines->text().toStdString() + "|" +
           std::to_string(w.store.Value(2, w.store.NPoints())) + "|" +
           std::to_string(w.store.Value(2, w.store.NPoints() - 1));
  });
  if (outcome.kind == testing::ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
  ASSERT_EQ(outcome.kind, testing::ChildOutcome::kRan) << outcome.text;
  EXPECT_EQ(outcome.text,
            "5 ticks|Access denied|Stopped|" + kGoodStamp + "|         2|101.000000|0.000000");
}

}  // namespace
}  // namespace trevolo
