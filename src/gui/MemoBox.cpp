/*
 * Reads and writes the memo by line number and holds user input to the limit. Lines are the
 * document's text blocks, which setLine edits through a cursor, past the input handlers. Those
 * handlers ask room() first: a key or input-method commit that does not fit is dropped whole,
 * while a paste is cut to fit.
 */
#include "MemoBox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

namespace trevolo {

QString MemoBox::line(int index) const {
  const QTextBlock block = document()->findBlockByNumber(index);
  return block.isValid() ? block.text() : QString();
}

void MemoBox::setLine(int index, const QString& text) {
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  if (index == 0 && doc->isEmpty()) {
    cursor.insertText(text);
    return;
  }
  while (doc->blockCount() <= index) {
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
  }
  const QTextBlock block = doc->findBlockByNumber(index);
  cursor.setPosition(block.position());
  // A block's length counts its separator: "abc" has length 4, so minus 1 selects the text and
  // leaves the line break.
  cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  cursor.insertText(text);
}

int MemoBox::room() const {
  // A selection is replaced by what is typed, so its characters are room too.
  const int length = toPlainText().size() - textCursor().selectedText().size();
  // Negative when the program wrote more than the limit: 5000 - 5010 = -10.
  return maxTyped_ - length;
}

void MemoBox::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Backspace and control shortcuts carry no printable text, so they still work in a full memo.
  const bool inserts = !text.isEmpty() && (text.at(0).isPrint() || event->key() == Qt::Key_Return ||
                                           event->key() == Qt::Key_Enter);
  if (inserts && room() < text.size()) {
    event->accept();  // full: the key is swallowed, as a full edit box does
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void MemoBox::inputMethodEvent(QInputMethodEvent* event) {
  if (event->commitString().size() > room()) {
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void MemoBox::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  const int free = room();
  if (free <= 0) return;
  textCursor().insertText(source->text().left(free));
}

}  // namespace trevolo
