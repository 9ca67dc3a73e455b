// The batch run: Open chooses the log files into the memo and the path box, Process arms
// the state machine, and the 200 ms timer hands the files one by one to the reader. The
// list of files lives in the controls themselves, so edits to memo lines of files not yet
// started take effect.
#include <QFile>
#include <QFileDialog>

#include "Conversions.h"
#include "LastPath.h"
#include "MainWindow.h"

namespace trevolo {
namespace {

// File names are bytes on disk and text on screen; Qt converts between the two.
std::string NameBytes(const QString& text) {
  return QFile::encodeName(text).toStdString();
}
QString NameText(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::optional<QStringList> QtOpenDialog(QWidget* parent, const QString& initialFolder,
                                        const QString& filter) {
  // Qt's own dialog behaves the same on every desktop.
  QFileDialog dialog(parent, QStringLiteral("Open"), initialFolder, filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles();
}

}  // namespace

void TFrmMain::ButtOpenClick() {
  const QString initialFolder = NameText(ReadLastPath(Slash));
  // One filter entry: description "Log", pattern *.log.
  const QString filter = QStringLiteral("Log (*.log)");
  const std::optional<QStringList> chosen = options_.openDialog
                                                ? options_.openDialog(initialFolder, filter)
                                                : QtOpenDialog(this, initialFolder, filter);
  if (!chosen) return;

  Memo->clearLines();
  batch.NSelected = static_cast<int32_t>(chosen->size()) - 1;
  for (int32_t i = 0; i <= batch.NSelected; ++i) {
    std::string Path, FileName;
    SplitPath(NameBytes(chosen->at(i)), Path, FileName);
    Memo->setLine(i, NameText(FileName));
    TbxPath->setText(NameText(Path));
    WriteLastPath(Path);
  }
  ButtProcess->setEnabled(true);
}

void TFrmMain::ButtProcessClick() {
  ReadParametersFromTextBoxes();
  ButtOpen->setEnabled(false);
  ButtProcess->setEnabled(false);
  batch.FileCount = 0;
  log.block.Compression = FiVal(TbxCompression->text().toStdString());
  batch.TimerState = tStartProcessing;
}

void TFrmMain::TimerTimer() {
  if (closed_) return;
  switch (batch.TimerState) {
    case tIdle:
      TbxProcessing->setText(QStringLiteral("Idle"));
      break;
    case tStartProcessing: {
      // The full name is not cut to any length: a log in a deep folder is read as named.
      const std::string InFileName =
          NameBytes(TbxPath->text()) + NameBytes(Memo->line(batch.FileCount));
      // A file that cannot be read is reported and skipped: the reader is free again
      // afterwards, so the run goes on with the next file.
      Guard([&] { ReadLogFile(InFileName, log, *this); });
      FlushDisplay();  // also after a file that failed part of the way
      TbxProcessing->setText(QStringLiteral("Processing"));
      batch.TimerState = tProcessing;
      if (closeRequested_) close();  // the close waited for this file; no further file starts
      break;
    }
    case tProcessing:
      if (log.reader.Processing) break;
      if (batch.FileCount < batch.NSelected) {
        ++batch.FileCount;
        batch.TimerState = tStartProcessing;
      } else {
        batch.TimerState = tStopped;
      }
      break;
    case tStopped:
      batch.TimerState = tIdle;
      ButtOpen->setEnabled(true);
      ButtProcess->setEnabled(true);
      TbxProcessing->setText(QStringLiteral("Stopped"));
      break;
  }
}

}  // namespace trevolo
