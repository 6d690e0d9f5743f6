// toolkit/editor.cpp - the multi-line editor: its text read from the raw paragraphs, and what is
// typed or pasted put in as typed.
#include "toolkit/editor.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QStringList>
#include <QTextBlock>

#include "toolkit/frames.h"
#include "toolkit/making.h"

namespace toolkit {

QString TextEditor::Text() const {
  QStringList paragraphs;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    QString paragraph;
    for (QTextBlock::iterator f = b.begin(); !f.atEnd(); ++f) {
      QString piece = f.fragment().text();
      if (f.fragment().charFormat().hasProperty(ParagraphSeparatorMark))
        piece.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
      paragraph += piece;
    }
    paragraphs << paragraph;
  }
  return paragraphs.join(QLatin1String("\r\n"));
}

void TextEditor::SetText(const QString& text) {
  clear();
  InsertAsTyped(text);
  moveCursor(QTextCursor::Start);
}

bool TextEditor::event(QEvent* e) {
  bool handled = QPlainTextEdit::event(e);
  if (e->type() == QEvent::Paint) PaintFocusFrame(this);
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) update();
  return handled;
}

void TextEditor::keyPressEvent(QKeyEvent* e) {
  if (!e->text().contains(QChar::ParagraphSeparator)) return QPlainTextEdit::keyPressEvent(e);
  InsertAsTyped(e->text());
}

void TextEditor::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
  InsertAsTyped(source->text());
  ensureCursorVisible();
}

// Line ends ("\n") start new paragraphs; a paragraph separator goes in as a marked line
// separator, which shows as a line break and reads back as itself.
void TextEditor::InsertAsTyped(const QString& text) {
  QTextCursor cursor = textCursor();
  QTextCharFormat plain, marked;
  marked.setProperty(ParagraphSeparatorMark, true);
  cursor.beginEditBlock();
  const QStringList pieces = text.split(QChar::ParagraphSeparator);
  for (qsizetype i = 0; i < pieces.size(); i++) {
    if (i > 0) cursor.insertText(QString(QChar::LineSeparator), marked);
    if (!pieces[i].isEmpty()) cursor.insertText(pieces[i], plain);
  }
  cursor.endEditBlock();
  setTextCursor(cursor);
}

}  // namespace toolkit

using namespace toolkit;

void MakeEditor(int window, int control, Box box, const std::string& text) {
  auto* e = Place<TextEditor>(window, control, box, Editor);
  if (!e) return;
  e->setLineWrapMode(QPlainTextEdit::NoWrap);
  e->setTabChangesFocus(true);
  KeepFrameWhole(e);
  SetControlText(control, text);
}
