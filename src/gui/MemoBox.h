#pragma once
// The multi-line memo: plain text, one log file name per line, of which the user may type
// at most a fixed number of characters. What the program writes is not limited.
#include <QPlainTextEdit>

namespace trevolo {

class MemoBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Tab and Shift+Tab move the focus on, as from every other control: a file list has no
  // use for a tab character, and keyboard users must be able to leave the memo.
  explicit MemoBox(QWidget* parent = nullptr) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

  void setMaxTypedLength(int length) { maxTyped_ = length; }
  int maxTypedLength() const { return maxTyped_; }

  // Line `index` (from 0), or the empty text when there is no such line.
  QString line(int index) const;
  void clearLines() { clear(); }
  // Sets line `index`; lines missing before it are added empty.
  void setLine(int index, const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  int room() const;  // characters the user may still add
  int maxTyped_ = 5000;
};

}  // namespace trevolo
