// toolkit/editor.h - the multi-line editor, which hands its text back as typed.
//
// Operations:
//   TextEditor::Text()           the text, paragraphs joined by CR LF; no-break spaces and the
//                                Unicode line and paragraph separators as they were typed
//   TextEditor::SetText(text)    the text, "\n" starting paragraphs, the cursor at its start
//
// MakeEditor (toolkit/toolkit.h) lives in editor.cpp.
#pragma once
#include <QPlainTextEdit>
#include <QString>
#include <QTextFormat>

namespace toolkit {

// Qt's plain-text view of a document turns a no-break space into a blank and the Unicode line
// and paragraph separators into line ends, and its cursor turns a paragraph separator into a
// new paragraph; so the text is read from the raw paragraphs, and a paragraph separator is kept
// as a line separator marked as standing for one. With the focus it draws a focus frame.
class TextEditor : public QPlainTextEdit {
 public:
  static constexpr int ParagraphSeparatorMark = QTextFormat::UserProperty + 1;

  QString Text() const;
  void SetText(const QString& text);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void InsertAsTyped(const QString& text);
};

}  // namespace toolkit
