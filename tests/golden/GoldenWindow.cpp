// The window's part of the golden outputs: the real window replays the example logs as a
// user would drive it (Open, Compression 5, numbers shown, Process, its timer's ticks), and
// what it shows and writes goes into the folder TREVOLO_GOLDEN_OUT names: the graph as a
// PNG, the boxes' texts (the memo, the counts, the numbers, the status), and the two
// settings files it leaves at its end. tests/golden/outputs.sh runs it; without the
// variable it only checks that the run ends idle.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestFiles.h"
#include "WindowFixture.h"

namespace trevolo::testing {
namespace {

using GoldenWindow = WindowTest;

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(GoldenWindow, ExampleLogsAsTheUserRunsThem) {
  const std::string examples = EXAMPLES_DIR;
  for (const char* name : {"morning.log", "late-morning.log", "Parameters.txt"})
    CopyFile(examples + "/" + name, Path(name));
  TFrmMain& w = Start();
  w.CbxShowNumerals->setChecked(true);
  dialogAnswer = QStringList{QString::fromStdString(Path("morning.log")),
                             QString::fromStdString(Path("late-morning.log"))};
  w.ButtOpen->click();
  w.TbxCompression->setText(QStringLiteral("5"));
  w.ButtProcess->click();
  ASSERT_LT(TickUntilIdle(1000), 1000);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

  std::string shown;
  for (QLineEdit* box : w.findChildren<QLineEdit*>()) {
    if (box->objectName() == "TbxPath" || box->objectName() == "TbxOS") continue;  // the folder, the machine
    shown += box->objectName().toStdString() + "=" + box->text().toStdString() + "\n";
  }
  shown += "Memo=" + w.Memo->toPlainText().toStdString() + "\n";
  const QImage graph = w.GraphImage();
  Stop();

  const char* out = std::getenv("TREVOLO_GOLDEN_OUT");
  if (!out) return;
  const std::string folder = out;
  ASSERT_TRUE(graph.save(QString::fromStdString(folder + "/window-graph.png"), "PNG"));
  std::ofstream(folder + "/window-boxes.txt", std::ios::binary) << shown;
  CopyFile(Path("Parameters.txt"), folder + "/window-Parameters.txt");
  // LastPath holds the folder chosen, a temporary one: its bytes less that folder.
  std::string lastPath = FileText(Path("LastPath"));
  const std::size_t at = lastPath.find(dir.path());
  if (at != std::string::npos) lastPath.replace(at, dir.path().size(), "DIR");
  std::ofstream(folder + "/window-LastPath.txt", std::ios::binary) << lastPath;
}

}  // namespace
}  // namespace trevolo::testing
